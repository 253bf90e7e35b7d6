// The reader and the cache-form writer: tables of documents and what each must give.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "json/io.h"

namespace brivatag {
namespace {

// The cache form of the document, or "REJECT" when the reader refuses it, or "NOWRITE" when it
// reads but cannot be written.
std::string cache_form(std::string_view doc) {
    std::string error;
    auto v = read_json(doc, &error);
    if (!v) {
        // Checked on each refusal, so every REJECT row of the table also proves that the reader
        // sets its error text.
        EXPECT_FALSE(error.empty()) << "a failure carries a reason";
        return "REJECT";
    }
    // A failed write discards whatever out holds, so a partial text is not mistaken for a result.
    std::string out;
    if (!write_json(*v, out, &error)) return "NOWRITE";
    return out;
}

// doc is a std::string because some documents contain a NUL byte. The words REJECT and NOWRITE
// cannot be confused with a cache form, in which a text always stands in quotes.
struct Case {
    const char* what;
    std::string doc;
    std::string expected;
};

// Needs no state of its own; it gives the table its parameter type. The instantiated cases are
// registered under Values/Reading, apart from the plain Reading tests below.
class Reading : public ::testing::TestWithParam<Case> {};

TEST_P(Reading, GivesTheCacheForm) {
    const Case& c = GetParam();
    EXPECT_EQ(cache_form(c.doc), c.expected) << c.what;
}

// Some rows hold a calculation: with 400 zeros after the point the digit 1 stands for 1e-401, and
// the exponent 300 brings it to 1e-101. A reader that underflowed before applying the exponent
// would give 0.0. Tests are named by position, because the descriptions contain blanks that a test
// name may not have; a row added in the middle therefore renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Values, Reading,
    ::testing::Values(
        Case{"layout", " {\"a\" :[1,2 ,{}] ,\n\"b\":{\"c\":null}}\t",
             R"({"a": [1, 2, {}], "b": {"c": null}})"},
        Case{"literals", "[true,false,null,[]]", "[true, false, null, []]"},
        Case{"repeated key keeps first place, last value", R"({"a":1,"b":2,"a":3})",
             R"({"a": 3, "b": 2})"},
        Case{"integer keeps every digit", std::string(400, '9'), std::string(400, '9')},
        Case{"minus zero integer", "-0", "0"}, Case{"fraction dropped", "1.50", "1.5"},
        Case{"whole double", "12e0", "12.0"}, Case{"small double", "0.00001", "1e-05"},
        Case{"plain down to e-4", "1E-4", "0.0001"},
        Case{"plain up to e15", "1e15", "1000000000000000.0"},
        Case{"exponent from e16", "1e16", "1e+16"}, Case{"big exponent", "15e299", "1.5e+300"},
        Case{"minus zero double", "-0.0", "-0.0"},
        Case{"shortest digits", "0.1000000000000000055511151231257827", "0.1"},
        Case{"overflow", "1e400", "Infinity"}, Case{"negative overflow", "-1e400", "-Infinity"},
        Case{"underflow", "-1e-400", "-0.0"}, Case{"denormal", "4.9406564584124654e-324", "5e-324"},
        Case{"huge exponent digits", "1e99999999999999999999999", "Infinity"},
        Case{"tiny with many digits", "0." + std::string(400, '0') + "1e300", "1e-101"},
        Case{"bare tokens", "[NaN, Infinity, -Infinity]", "[NaN, Infinity, -Infinity]"},
        Case{"escapes", R"("\"\\\/\b\f\n\r\t\u0001\u001F\u007f")",
             "\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\""},
        Case{"non-ASCII as itself", R"("\u00e9\u20ac")", "\"\xC3\xA9\xE2\x82\xAC\""},
        Case{"surrogate pair", R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},
        Case{"raw UTF-8 kept", "\"\xF0\x9F\x98\x80 \xE2\x80\xA8\"",
             "\"\xF0\x9F\x98\x80 \xE2\x80\xA8\""},
        Case{"lone high surrogate", R"("\ud800")", "NOWRITE"},
        Case{"lone low surrogate", R"(["\udc00"])", "NOWRITE"},
        Case{"high then not low", R"({"\ud800\u0041": 1})", "NOWRITE"}, Case{"empty", "", "REJECT"},
        Case{"blank", " \n", "REJECT"}, Case{"byte-order mark", "\xEF\xBB\xBF{}", "REJECT"},
        Case{"overlong", "\"\xC0\xAF\"", "REJECT"},
        Case{"overlong 3-byte", "\"\xE0\x80\xAF\"", "REJECT"},
        Case{"encoded surrogate", "\"\xED\xA0\x80\"", "REJECT"},
        Case{"beyond U+10FFFF", "\"\xF4\x90\x80\x80\"", "REJECT"},
        Case{"truncated sequence", "\"\xE2\x82\"", "REJECT"},
        Case{"stray continuation", "\"\x80\"", "REJECT"},
        Case{"non-ASCII outside a string", "[1]\xC3\xA9", "REJECT"},
        Case{"raw control character", "\"a\tb\"", "REJECT"},
        Case{"raw NUL", std::string("\"a\0b\"", 5), "REJECT"},
        Case{"trailing text", "{} x", "REJECT"}, Case{"two values", "1 2", "REJECT"},
        Case{"trailing comma", "[1,]", "REJECT"},
        Case{"trailing comma in object", R"({"a":1,})", "REJECT"},
        Case{"leading zero", "01", "REJECT"}, Case{"point without digits", "1.", "REJECT"},
        Case{"no integer part", ".5", "REJECT"}, Case{"lone minus", "-", "REJECT"},
        Case{"plus sign", "+1", "REJECT"}, Case{"empty exponent", "1e+", "REJECT"},
        Case{"negative NaN", "-NaN", "REJECT"}, Case{"lower-case token", "nan", "REJECT"},
        Case{"single quotes", "'a'", "REJECT"}, Case{"bad escape", R"("\x41")", "REJECT"},
        Case{"short unicode escape", R"("\u12")", "REJECT"},
        Case{"unterminated", R"({"a": "b)", "REJECT"}, Case{"non-string key", "{1: 2}", "REJECT"}),
    [](const auto& test) { return "case" + std::to_string(test.index); });

TEST(Reading, LoneSurrogateIsKeptInItsThreeByteForm) {
    auto v = read_json(R"(["\ud800", "\udc00\ud83d", "\ud800x"])");
    ASSERT_TRUE(v);
    // D800 splits into the bit groups 1101, 100000 and 000000, which give ED A0 80. The same bytes
    // raw in a document are refused, so such a text arises from an escape, and the writer then
    // refuses it.
    EXPECT_EQ(v->items()[0].text(), "\xED\xA0\x80");
    // Low before high is no pair, so the two stay separate, three bytes each, and are not joined
    // into one code point.
    EXPECT_EQ(v->items()[1].text(), "\xED\xB0\x80\xED\xA0\xBD");
    EXPECT_EQ(v->items()[2].text(), "\xED\xA0\x80x");
}

TEST(Reading, NumbersKeepTheirKind) {
    auto v = read_json(R"([-0, 123456789012345678901234567890, 1.0, 1e2, -Infinity])");
    ASSERT_TRUE(v);
    const auto& i = v->items();
    EXPECT_TRUE(i[0].is_integer());
    // The value keeps the sign as it was written; it is the writer that turns -0 into 0.
    EXPECT_EQ(i[0].text(), "-0");
    EXPECT_EQ(i[1].text(), "123456789012345678901234567890");
    EXPECT_DOUBLE_EQ(i[1].as_double(), 1.2345678901234568e29);
    EXPECT_TRUE(i[2].is_double());
    // An exponent alone makes a number a double, even where the value is whole.
    EXPECT_TRUE(i[3].is_double());
    EXPECT_DOUBLE_EQ(i[3].as_double(), 100.0);
    EXPECT_TRUE(std::isinf(i[4].as_double()) && i[4].as_double() < 0);
}

TEST(Reading, ManyRepeatedKeysInALargeObject) {
    // Past a few dozen members repeated keys are found by hashing; the result must not change.
    std::string doc = "{";
    for (int i = 0; i < 100; ++i)
        doc += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    // The loop leaves a comma and a blank after its last member, so these three follow directly.
    // They repeat a middle, the last and the first key, each with a value of another type.
    doc += R"("k5": "last", "k99": null, "k0": [] })";
    auto v = read_json(doc);
    ASSERT_TRUE(v);
    // 103 members were read and three of them replaced earlier ones, which leaves 100.
    ASSERT_EQ(v->members().size(), 100u);
    // A repeated key takes the new value but stays in its first place: k0 is still at the front,
    // now holding the array.
    EXPECT_EQ(v->members()[0].first, "k0");
    EXPECT_TRUE(v->members()[0].second.is_array());
    EXPECT_EQ(v->get("k5")->text(), "last");
    EXPECT_TRUE(v->get("k99")->is_null());
    EXPECT_EQ(v->members()[99].first, "k99");
}

TEST(Reading, NestingIsBounded) {
    auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
    // Together with the next check this sets the contract: 500 levels must read and 200,000 must
    // not. The exact limit between them is left open.
    EXPECT_TRUE(read_json(nested(500)));
    // Far deeper than any document; must fail cleanly, not overflow the stack.
    EXPECT_FALSE(read_json(nested(200000)));
    EXPECT_FALSE(read_json(std::string(200000, '{')));
}

// A failure names what was wrong and where the reader stopped, as a byte offset for a program
// and as a line and a column in characters for a person.
TEST(Reading, AFailureSaysWhatAndWhere) {
    struct Row {
        std::string doc, reason;
        std::size_t offset, line, column;
    };
    const Row rows[] = {
        {"", "empty input", 0, 1, 1},
        {"{\"a\" 1}", "':' expected", 5, 1, 6},
        {"[1,\n 2,\n \"\u00e7\u00e3o\" x]", "',' or ']' expected", 17, 3, 8},
        {"[\"\u00e7\u00e7\" \"b\"]", "',' or ']' expected", 8, 1, 7},
        {"{\"a\": \"\xff\"}", "invalid UTF-8", 7, 1, 8},
        {"\xEF\xBB\xBF{}", "byte-order mark", 0, 1, 1},
        {"[] 1", "text after the value", 3, 1, 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.doc);
        const ReadResult result = read_json(r.doc, ReadOptions{});
        ASSERT_FALSE(result.value);
        EXPECT_EQ(result.error.reason, r.reason);
        EXPECT_EQ(result.error.offset, r.offset);
        EXPECT_EQ(result.error.line, r.line);
        EXPECT_EQ(result.error.column, r.column);
        EXPECT_FALSE(result.error.over_budget);
        std::string said;
        EXPECT_FALSE(read_json(r.doc, &said));
        EXPECT_EQ(said, r.reason + " at line " + std::to_string(r.line) + ", column " +
                            std::to_string(r.column));
    }
}

TEST(Reading, LongStringsAcrossTheFastScan) {
    // Escapes and multi-byte characters at every offset of a 16-byte block.
    for (int pos = 0; pos < 40; ++pos) {
        // After the opening quote the escape starts at byte pos + 1, so it moves over offsets 1 to
        // 40, more than two whole blocks. The second copy of body makes the scan start again after
        // the escape and the two-byte character.
        std::string body(pos, 'a');
        std::string doc = "\"" + body + "\\n\xC3\xA9" + body + "\"";
        auto v = read_json(doc);
        ASSERT_TRUE(v) << pos;
        EXPECT_EQ(v->text(), body + "\n\xC3\xA9" + body);
        // 0x1F is the highest control character that must be escaped, so a comparison off by one
        // in the scan would let it through.
        std::string with_control = "\"" + body + "\x1f" + body + "\"";
        EXPECT_FALSE(read_json(with_control)) << pos;
    }
}

// Read from a text the values keep, long texts stay where they stand in it; what a caller keeps
// of the document (an inner array or object, a copied text) stays whole after the document and
// the text's first owner are gone.
TEST(Reading, ValuesLeftInTheirTextKeepItAlive) {
    const std::string long_text(40, 'p');
    const std::string digits = "123456789012345678901234567890";
    const std::string doc = R"({"o": {"s": ")" + long_text + R"(", "i": )" + digits +
                            R"(, "e": "tab\t)" + long_text + R"("}, "a": [")" + long_text +
                            R"(", "short"], "c": ")" + long_text + "\"}";
    Json inner_object, inner_array, copied;
    {
        auto text = std::make_shared<std::string>(doc);
        ReadOptions options;
        options.keep_text = text;
        auto read = read_json(*text, options).value;
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, *read_json(doc));
        const auto in_text = [&](std::string_view t) {
            return t.data() >= text->data() && t.data() + t.size() <= text->data() + text->size();
        };
        EXPECT_TRUE(in_text(read->get("c")->text()));
        EXPECT_TRUE(in_text(read->get("o")->get("i")->text()));
        EXPECT_FALSE(in_text(read->get("o")->get("e")->text()));  // decoded: a copy
        inner_object = *read->get("o");
        inner_array = *read->get("a");
        copied = *read->get("c");
        EXPECT_FALSE(in_text(copied.text()));
    }
    EXPECT_EQ(inner_object.get("s")->text(), long_text);
    EXPECT_EQ(inner_object.get("i")->text(), digits);
    EXPECT_EQ(inner_object.get("e")->text(), "tab\t" + long_text);
    EXPECT_EQ(inner_array.items()[0].text(), long_text);
    EXPECT_EQ(copied.text(), long_text);

    // A document that is a text alone has nothing to keep its text alive: it is copied.
    Json alone;
    {
        auto text = std::make_shared<std::string>("\"" + long_text + "\"");
        ReadOptions options;
        options.keep_text = text;
        alone = *read_json(*text, options).value;
    }
    EXPECT_EQ(alone.text(), long_text);
}

TEST(Writing, ValuesBuiltInCode) {
    JsonMembers m;
    m.emplace_back("n", Json::number(2.675));
    // Digits given in code are not normalised: the writer drops the minus of a zero but keeps its
    // three digits, giving 000.
    m.emplace_back("i", Json::integer("-000"));
    m.emplace_back("s", Json::string("a\"\x7f"));
    std::string out;
    ASSERT_TRUE(write_json(Json::object(std::move(m)), out));
    EXPECT_EQ(out, "{\"n\": 2.675, \"i\": 000, \"s\": \"a\\\"\x7f\"}");
    // Building such a value succeeds; the fault shows when it is written. Code that makes values
    // itself must therefore check the result of write_json.
    EXPECT_FALSE(write_json(Json::integer("12a"), out));
    EXPECT_FALSE(write_json(Json::string("\xFF"), out));
}

// The writer with a limit stops, failing, as soon as the text passes it, and otherwise writes
// what it writes without one.
TEST(Writing, HeldToALimit) {
    // The cache form of this list is 39 bytes long, so the limits below come to 139, 39, 38, 10
    // and 0. A text of exactly the limit is still written.
    const Json list = *read_json(R"({"a": [1, 2, [3, "four"]], "b": "five"})");
    std::string full;
    ASSERT_TRUE(write_json(list, full));
    struct Limit {
        std::size_t limit;
        bool writes;
    };
    const Limit cases[] = {{full.size() + 100, true},
                           {full.size(), true},
                           {full.size() - 1, false},
                           {10, false},
                           {0, false}};
    for (const Limit& c : cases) {
        SCOPED_TRACE(c.limit);
        std::string out, why;
        EXPECT_EQ(write_json(list, out, c.limit, &why), c.writes);
        if (c.writes) {
            EXPECT_EQ(out, full);
        } else {
            // After a failure out may hold the beginning of the text, so callers must go by the
            // return value. The bound below has force at the small limits: at 10 it allows 26 of
            // the 39 bytes.
            EXPECT_EQ(why, "longer than allowed");
            // Stopped near the limit rather than at the end.
            EXPECT_LE(out.size(), c.limit + 16);
        }
    }
    // A lone surrogate still gives its own reason.
    std::string out, why;
    // The text is far shorter than 100 bytes, so the limit plays no part in this failure.
    EXPECT_FALSE(write_json(*read_json(R"(["\ud800"])"), out, 100, &why));
    EXPECT_EQ(why, "lone surrogate");
}

TEST(Equality, ByValue) {
    // NaN equals itself here, unlike a double in C++, and integer -0 equals 0. Round-trip checks
    // need both: NaN reads back as NaN, and -0 is written as 0.
    EXPECT_EQ(*read_json("[NaN, -0, {\"a\": 1}]"), *read_json("[NaN,0,{\"a\":1}]"));
    // The sign of a double zero does count, in keeping with the writer, which preserves it.
    EXPECT_NE(*read_json("-0.0"), *read_json("0.0"));
    EXPECT_NE(*read_json("1"), *read_json("1.0"));
    // The order of members is part of the value, as it is part of the written form.
    EXPECT_NE(*read_json(R"({"a":1,"b":2})"), *read_json(R"({"b":2,"a":1})"));
}

}  // namespace
}  // namespace brivatag
