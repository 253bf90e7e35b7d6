// The reader and writer against python3's json module on many generated and hand-made documents:
// the same documents must be accepted, and accepted ones must give the same bytes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "json/io.h"
#include "tests/support/child_process.h"
#include "text/utf8.h"

namespace brivatag {
namespace {

// Each method appends to the string it is given, and value() recurses to build nested arrays and
// objects. Every choice draws from the one rng_, so a seed fixes the whole sequence for a given
// standard library, and adding or removing a single draw changes all that follows it. document()
// must stay valid, since the accepted count rests on it; malformed text comes from mutant().
class Generator {
  public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    std::string document() {
        std::string s;
        value(s, 0);
        return s;
    }

    // A valid document with one byte replaced, removed or inserted.
    std::string mutant() {
        std::string s = document();
        static const char bytes[] =
            "{}[],:\"\\ 0123456789.eE+-tfnNaIu\x01\x7f\x80\xbf\xc3\xe2\xed\xf0\xff";
        // The upper end is s.size() itself, so an insertion can also append. Replacement and
        // removal have no byte at that position and leave the document as it was.
        const std::size_t pos = between(0, s.size());
        // sizeof counts the terminating NUL, so the last listed byte stands at sizeof - 2 and the
        // terminator is not drawn.
        const char b = bytes[between(0, sizeof bytes - 2)];
        switch (between(0, 2)) {
            case 0:
                if (pos < s.size()) s[pos] = b;
                break;
            case 1:
                if (pos < s.size()) s.erase(pos, 1);
                break;
            default:
                s.insert(pos, 1, b);
        }
        return s;
    }

  private:
    // Both ends are included, and a must not exceed b: the distribution's behaviour is undefined
    // otherwise.
    std::size_t between(std::size_t a, std::size_t b) {
        return std::uniform_int_distribution<std::size_t>(a, b)(rng_);
    }
    // The draw has 100 equally likely results, so chance(15) holds for 0 to 14, which is 15 in
    // 100.
    bool chance(int pct) { return between(0, 99) < static_cast<std::size_t>(pct); }

    void blank(std::string& s) {
        static const char blanks[] = " \t\n\r";
        while (chance(15)) s += blanks[between(0, 3)];
    }

    // The flag restricts the first digit alone to 1 to 9, because JSON allows no leading zero in
    // an integer part. Fraction and exponent digits pass false and may start with zero.
    void digits(std::string& s, std::size_t n, bool no_leading_zero) {
        for (std::size_t i = 0; i < n; ++i) {
            s += static_cast<char>('0' + between(i == 0 && no_leading_zero ? 1 : 0, 9));
        }
    }

    // One number in ten is a special, one in ten a random bit pattern, and the other eight are put
    // together below from sign, integer part, fraction and exponent.
    void number(std::string& s) {
        switch (between(0, 9)) {
            case 0: {
                static const char* specials[] = {"NaN",
                                                 "Infinity",
                                                 "-Infinity",
                                                 "-0",
                                                 "0",
                                                 "-0.0",
                                                 "0e0",
                                                 "1e400",
                                                 "-1e-400",
                                                 "5e-324",
                                                 "1.7976931348623157e308"};
                s += specials[between(0, std::size(specials) - 1)];
                return;
            }
            case 1: {  // any double, written with all its digits
                // Random bits reach denormals and extreme exponents, which a uniform range of
                // values would hardly touch. Patterns for infinity and NaN become 1.0, as printf's
                // "inf" and "nan" are not JSON.
                std::uint64_t bits = std::uniform_int_distribution<std::uint64_t>()(rng_);
                double d;
                std::memcpy(&d, &bits, sizeof d);
                if (!std::isfinite(d)) d = 1.0;
                char buf[40];
                // Seventeen significant digits identify any double. The longest result has 24
                // characters, as in -1.2345678901234567e-308, so the buffer is large enough.
                std::snprintf(buf, sizeof buf, "%.17g", d);
                s += buf;
                // The search starts where buf was appended, so a point or exponent earlier in the
                // document does not count. %.17g prints 1.0 as "1", which would read as an
                // integer; the added ".0" keeps it a double.
                if (s.find_first_of(".en", s.size() - std::strlen(buf)) == std::string::npos)
                    s += ".0";
                return;
            }
            default:
                break;
        }
        if (chance(30)) s += '-';
        if (chance(20)) {
            // A zero integer part must stand alone, so no digits follow it here; a fraction or
            // exponent still may, as in 0.25 or 0e7.
            s += '0';
        } else {
            // One time in twenty the integer part has 20 to 500 digits, beyond what 64 bits hold,
            // to check that integers keep all their digits.
            digits(s, chance(5) ? between(20, 500) : between(1, 19), true);
        }
        if (chance(40)) {
            s += '.';
            digits(s, between(1, chance(5) ? 400 : 20), false);
        }
        if (chance(30)) {
            s += chance(50) ? 'e' : 'E';
            if (chance(60)) s += chance(50) ? '-' : '+';
            // Three digits allow exponents up to 999, past both ends of the double range, so
            // overflow to infinity and underflow to zero both turn up. Leading zeros, as in e007,
            // are valid here.
            digits(s, between(1, 3), false);
        }
    }

    // c must not exceed 0xFFFF: a fifth hex digit would be read as an ordinary character after the
    // escape. Larger code points have to come in as two surrogates. Six characters and the
    // terminator fit the buffer of 8.
    void escape_u(char32_t c, std::string& s) {
        char buf[8];
        std::snprintf(buf, sizeof buf, chance(50) ? "\\u%04x" : "\\u%04X",
                      static_cast<unsigned>(c));
        s += buf;
    }

    void string_value(std::string& s) {
        s += '"';
        // n counts characters drawn, not bytes: a surrogate pair alone adds 12 bytes.
        std::size_t n = chance(5) ? between(16, 300) : between(0, 12);
        for (std::size_t i = 0; i < n; ++i) {
            switch (between(0, 11)) {
                case 0: {
                    static const char* escapes[] = {"\\\"", "\\\\", "\\/", "\\b",
                                                    "\\f",  "\\n",  "\\r", "\\t"};
                    s += escapes[between(0, 7)];
                    break;
                }
                case 1:
                    escape_u(static_cast<char32_t>(between(0, 0xFFFF)), s);  // lone surrogates too
                    break;
                case 2: {
                    char32_t c = static_cast<char32_t>(between(0x10000, 0x10FFFF));
                    // Splits the code point into a UTF-16 pair. For U+1F600, less 0x10000 is
                    // 0xF600; its upper ten bits are 0x3D, giving D83D, and its lower ten are
                    // 0x200, giving DE00.
                    escape_u(0xD800 + ((c - 0x10000) >> 10), s);
                    escape_u(0xDC00 + ((c - 0x10000) & 0x3FF), s);
                    break;
                }
                case 3: {
                    // Covers UTF-8 lengths from one to four bytes, including the last code point
                    // of one byte (7F), of three (FFFF) and of four (10FFFF).
                    static const char32_t rare[] = {0x7F,   0xE9,   0x85,    0x2028,   0x20AC,
                                                    0xFEFF, 0xFFFF, 0x1F600, 0x10FFFF, 0x3000};
                    append_utf8(rare[between(0, std::size(rare) - 1)], s);
                    break;
                }
                case 4: {
                    char32_t c = static_cast<char32_t>(between(0x80, 0x10FFFF));
                    // Surrogates written as raw bytes are not valid UTF-8 and would make the
                    // document invalid, so that range becomes the letter A.
                    if (c >= 0xD800 && c <= 0xDFFF) c = 0x41;
                    append_utf8(c, s);
                    break;
                }
                default: {
                    char c = static_cast<char>(between(0x20, 0x7E));
                    // A bare quote would end the string early and a bare backslash would start an
                    // escape, so both turn into x.
                    s += c == '"' || c == '\\' ? 'x' : c;
                }
            }
        }
        s += '"';
    }

    void value(std::string& s, int depth) {
        blank(s);
        // Kinds 6 and 7 are the array and the object. Below depth 4 they are left out, so at most
        // five containers nest and the recursion ends.
        std::size_t kind = between(0, depth > 4 ? 5 : 7);
        switch (kind) {
            case 0:
                s += chance(50) ? "true" : (chance(50) ? "false" : "null");
                break;
            case 1:
            case 2:
                number(s);
                break;
            case 3:
            case 4:
            case 5:
                string_value(s);
                break;
            case 6: {
                s += '[';
                std::size_t n = between(0, 6);
                for (std::size_t i = 0; i < n; ++i) {
                    if (i) s += ',';
                    value(s, depth + 1);
                }
                // Elements bring their own blanks; this call is what can put blanks inside an
                // empty array.
                blank(s);
                s += ']';
                break;
            }
            default: {
                s += '{';
                // One object in twenty may have up to 40 members, enough to take the reader past
                // the size where it looks for repeated keys by hashing.
                std::size_t n = between(0, chance(5) ? 40 : 6);
                for (std::size_t i = 0; i < n; ++i) {
                    if (i) s += ',';
                    blank(s);
                    // A small pool of keys makes repeats common.
                    if (chance(70)) {
                        s += "\"k" + std::to_string(between(0, 5)) + "\"";
                    } else {
                        string_value(s);
                    }
                    blank(s);
                    s += ':';
                    value(s, depth + 1);
                }
                blank(s);
                s += '}';
            }
        }
        blank(s);
    }

    std::mt19937_64 rng_;
};

// Documents at the edges of the grammar, of UTF-8 and of double rounding: 1.7976931348623158e308
// still rounds to the largest double, while ...159e308 overflows. Entries holding a NUL byte give
// their length, because construction from a plain literal would stop at the NUL. The byte-order
// mark and the 1 after it are separate literals, since \xBF1 would be taken as one hex escape.
std::vector<std::string> handmade() {
    std::vector<std::string> d = {
        "",
        " ",
        "\xEF\xBB\xBF"
        "1",
        "\xEF\xBB\xBF",
        "[1,]",
        "{\"a\":1,}",
        "[,1]",
        "01",
        "-01",
        "1.",
        ".5",
        "-",
        "+1",
        "1e",
        "1e+",
        "1E-0",
        "-0",
        "-0.0",
        "0.0e-0",
        "1e400",
        "-1e400",
        "1e-400",
        "123456789012345678901234567890e-30",
        "2.4703282292062327e-324",
        "2.4703282292062328e-324",
        "1.7976931348623158e308",
        "1.7976931348623159e308",
        "9007199254740993",
        "9007199254740993.0",
        "0.1",
        "1e22",
        "1e23",
        "1e-7",
        "123e-20",
        "NaN",
        "-NaN",
        "nan",
        "Infinity",
        "-Infinity",
        "+Infinity",
        "infinity",
        "[NaN,Infinity]",
        "true",
        "True",
        "nul",
        "nulll",
        "\"\\ud800\"",
        "\"\\udc00\"",
        "\"\\ud800\\ud800\"",
        "\"\\ud800\\u0041\"",
        "\"\\udbff\\udfff\"",
        "\"\\ud800\\udc00\"",
        "\"\\ud800\\\"",
        "\"\\ud800\\u12\"",
        "\"\\ud800\\uzzzz\"",
        "{\"\\ud800\":1}",
        "\"\\u0000\"",
        "\"\\x\"",
        "\"\xC0\x80\"",
        "\"\xC1\xBF\"",
        "\"\xE0\x9F\xBF\"",
        "\"\xED\xA0\x80\"",
        "\"\xED\xBF\xBF\"",
        "\"\xF0\x8F\xBF\xBF\"",
        "\"\xF4\x90\x80\x80\"",
        "\"\xF5\x80\x80\x80\"",
        "\"\xFF\"",
        "\"\xE2\x82\"",
        "\"\xE2\"",
        "\"\xF0\x9F\x98\"",
        "\"\x80\"",
        "\"\xC3\xA9\"",
        "\"\xEF\xBF\xBF\"",
        "\"\xF4\x8F\xBF\xBF\"",
        "\"\xEF\xBB\xBF\"",
        "\"a\x1f\"",
        "\"a\x7f\"",
        "\"a\nb\"",
        std::string("\"a\0\"", 4),
        std::string("[1]\0", 4),
        "[1] x",
        "{} {}",
        "{\"a\" 1}",
        "{a:1}",
        "{'a':1}",
        "[\"a\",]",
        "\"\\/\"",
        "\"\\'\"",
        "\u00a0[1]",
        "[1]\x0b",
        "\x0c[1]",
        "{\"a\":1,\"a\":2,\"b\":3,\"a\":4}",
        "[[[[[[[[[[]]]]]]]]]]",
        std::string(100, '[') + std::string(100, ']'),
        std::string(100000, '['),
        std::string(600, '9'),
        "-" + std::string(5000, '7'),
        "0." + std::string(500, '0') + "1",
    };
    return d;
}

TEST(Differential, AgreesWithPythonJson) {
    std::vector<std::string> docs = handmade();
    Generator g(20240611);
    for (int i = 0; i < 6000; ++i) docs.push_back(g.document());
    for (int i = 0; i < 6000; ++i) docs.push_back(g.mutant());

    // The process id keeps test processes running at the same time out of each other's files.
    const auto folder =
        std::filesystem::temp_directory_path() / ("brivatag-diff-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto input = folder / "in.bin";
    const auto out = folder / "out.bin";
    {
        // Each document goes out as its length, a newline and its bytes, because documents may
        // contain newlines and NULs themselves. The enclosing block closes the stream, so the file
        // is complete before python3 opens it.
        std::ofstream f(input, std::ios::binary);
        for (const auto& d : docs) f << d.size() << '\n' << d;
    }
    run_capture({"/usr/bin/python3", std::string(BRIVATAG_SOURCE_DIR) + "/tests/json/oracle.py",
                 input.string(), out.string()});
    std::ifstream f(out, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string answers = ss.str();
    // The answers are in memory by now. Removing the folder before the first ASSERT matters,
    // because a failing ASSERT leaves the test at once.
    std::filesystem::remove_all(folder);
    ASSERT_FALSE(answers.empty()) << "python3 gave no answers";

    // pos walks through the answers in step with docs: one head line per document, in the same
    // order.
    std::size_t pos = 0, accepted = 0, refused = 0, no_write = 0;
    for (const auto& doc : docs) {
        ASSERT_LT(pos, answers.size()) << "python3 answered fewer documents";
        const std::size_t nl = answers.find('\n', pos);
        const std::string head = answers.substr(pos, nl - pos);
        pos = nl + 1;
        std::string expected;
        if (head[0] == 'O') {
            // The head "O 3" followed by 1.5 gives n = 3 and expected "1.5". pos then stands on
            // the next head, with no separator between. It moves before any check, so the continue
            // statements below cannot lose the place.
            std::size_t n = std::stoul(head.substr(2));
            expected = answers.substr(pos, n);
            pos += n;
        }
        // Some documents run to 100,000 bytes; failure messages show the first 300.
        const std::string shows = doc.size() > 300 ? doc.substr(0, 300) + "..." : doc;

        auto v = read_json(doc);
        if (head == "R") {
            ++refused;
            EXPECT_FALSE(v) << "accepted what python refuses: " << shows;
            continue;
        }
        ASSERT_TRUE(v) << "refused what python accepts: " << shows;
        std::string written;
        bool ok = write_json(*v, written);
        if (head == "N") {
            ++no_write;
            EXPECT_FALSE(ok) << "wrote a lone surrogate: " << shows;
            continue;
        }
        ++accepted;
        ASSERT_TRUE(ok) << shows;
        EXPECT_EQ(written, expected) << "document: " << shows;
        // Round trip: the written form reads back as the same value and writes the same.
        auto again = read_json(written);
        ASSERT_TRUE(again) << written;
        EXPECT_EQ(*again, *v) << written;
    }
    // The generator must exercise every outcome, or the comparison proves little.
    EXPECT_GT(accepted, 3000u);
    EXPECT_GT(refused, 1000u);
    EXPECT_GT(no_write, 100u);
}

}  // namespace
}  // namespace brivatag
