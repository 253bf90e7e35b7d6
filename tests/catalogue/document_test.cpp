// Text form, trimming, truthiness, the display time, path joins, the catalogue and the order of
// sources.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "catalogue/local_file.h"
#include "catalogue/normalise.h"
#include "catalogue/sources.h"
#include "catalogue/text_form.h"
#include "disk/path.h"
#include "json/io.h"
#include "tests/support/files.h"

namespace brivatag {
namespace {

// A parse failure is recorded with EXPECT because ASSERT cannot be used in a function that returns
// a value. The default Json then lets the calling test go on.
Json J(std::string_view text) {
    auto v = read_json(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : Json();
}

// Integers keep their digits however long they are, except that -0 loses its sign. Doubles take
// the shortest form in Python's style, so 12.0 keeps its ".0", 1e-5 gains a two-digit exponent and
// 1e16 switches to exponent form. A number too large for a double becomes inf. At the top level
// null gives empty text and a string stands without quotes, while inside an array or object
// strings are quoted and a lone surrogate stays escaped.
TEST(TextOf, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(" a b ")", " a b "},
        {"789", "789"},
        {"-0", "0"},
        {"-12345678901234567890123", "-12345678901234567890123"},
        {"7.5", "7.5"},
        {"12.0", "12.0"},
        {"1e-5", "1e-05"},
        {"1.5e300", "1.5e+300"},
        {"1e16", "1e+16"},
        {"0.0001", "0.0001"},
        {"-0.0", "-0.0"},
        {"Infinity", "inf"},
        {"-1e999", "-inf"},
        {"NaN", "nan"},
        {"true", "True"},
        {"false", "False"},
        {"null", ""},
        {"[]", "[]"},
        {"{}", "{}"},
        {R"([1, {"a":"\u00e9"}])", "[1, {\"a\": \"\xC3\xA9\"}]"},
        {R"(["\ud800"])", R"(["\ud800"])"},
    };
    for (auto [doc, expected] : cases) EXPECT_EQ(text_of(J(doc)), expected) << doc;
}

// The blanks are Unicode white space plus the control characters 0x1C to 0x1F, removed at both
// ends and kept in the middle. Some literals are split in two because a hex escape takes in every
// hex digit after it: "\x8A" followed directly by "a" would be one escape.
TEST(Trim, Table) {
    const std::pair<std::string, std::string> cases[] = {
        {" \t\n\v\f\rABC123\x1c\x1d\x1e\x1f ", "ABC123"},
        {"\xC2\x85\xC2\xA0x\xE1\x9A\x80", "x"},  // U+0085 U+00A0 U+1680
        {"\xE2\x80\x80\xE2\x80\x8A"
         "a b"
         "\xE2\x80\xA8\xE2\x80\xA9",
         "a b"},                                                     // U+2000 U+200A U+2028 U+2029
        {"\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80z\xE3\x80\x80", "z"},  // U+202F U+205F U+3000
        {"\xE2\x80\x8B"
         "a",
         "\xE2\x80\x8B"
         "a"},  // U+200B is not blank
        {"\xEF\xBB\xBF"
         "a",
         "\xEF\xBB\xBF"
         "a"},  // nor U+FEFF
        {" \xC3\xA9 ", "\xC3\xA9"},
        {" \xA0", "\xA0"},  // a stray byte is kept
        {"   ", ""},
        {"", ""},
    };
    for (const auto& [entry, expected] : cases) EXPECT_EQ(trim(entry), expected) << entry;
}

// A string counts by whether it is empty and not by what it says, so "0" and "false" are true
// while the number 0 is false. NaN is true because it is not equal to zero, and 1e-400 is false
// because it underflows to 0.0.
TEST(Truthy, Table) {
    const std::pair<const char*, bool> cases[] = {
        {"false", false}, {"null", false},     {"0", false},        {"-0", false},
        {"0.0", false},   {"-0.0", false},     {"\"\"", false},     {"[]", false},
        {"{}", false},    {"true", true},      {"1", true},         {"-1", true},
        {"0.5", true},    {"NaN", true},       {"\"false\"", true}, {"\"0\"", true},
        {"[0]", true},    {"{\"a\":0}", true}, {"1e-400", false},   {"100", true},
    };
    for (auto [doc, expected] : cases) EXPECT_EQ(truthy(J(doc)), expected) << doc;
    // JSON does not allow leading zeros, so this integer cannot come from J() and is built
    // directly. Any run of zeros must count as zero.
    EXPECT_FALSE(truthy(Json::integer("000")));
}

TEST(DisplaySeconds, Table) {
    const std::pair<std::string, int> cases[] = {
        {"", 6000},  // absent
        {"null", 6000},
        {"\"8\"", 8000},
        {"\" 7.5\\n\"", 7500},
        {"\"\\u00a07.5\\u3000\"", 7500},
        {"\"7,5\"", 6000},
        {"0", 1000},
        {"false", 1000},
        {"-3", 1000},
        {"true", 1000},
        {"500", 120000},
        {"NaN", 1000},
        {"\"nan\"", 1000},
        {"\"-NaN\"", 1000},
        {"Infinity", 120000},
        {"\"inf\"", 120000},
        {"\"InFiNiTy\"", 120000},
        {"\"-inf\"", 1000},
        {"\"+infinity\"", 120000},
        {std::string(400, '9'), 6000},
        {"1e400", 120000},
        {"1.001", 1000},
        {"2.675", 2675},
        {"7.5", 7500},
        {"119.9999", 119999},
        {"\"+9\"", 9000},
        {"\"1_0\"", 10000},
        {"\"1__0\"", 6000},
        {"\"_10\"", 6000},
        {"\"10_\"", 6000},
        {"\"1_0.2_5\"", 10250},
        {"\"1e1_0\"", 120000},
        {"\".5e1\"", 5000},
        {"\"5.\"", 5000},
        {"\".\"", 6000},
        {"\"5e\"", 6000},
        {"\"0x10\"", 6000},
        {"\"\"", 6000},
        {"\"   \"", 6000},
        {"\"- 5\"", 6000},
        {"\"\\u0663\\u0660\"", 30000},  // Arabic-Indic 30
        {"\"\\uff18.\\u0665\"", 8500},  // full-width 8 then Arabic-Indic 5
        {"\"\\ud835\\udfd6\"", 8000},   // mathematical bold eight, U+1D7D6
        {"\"\\u00b2\"", 6000},          // superscript two is not a decimal digit
        {"\"\\u2168\"", 6000},          // roman numeral nine neither
        {"[]", 6000},
        {"{}", 6000},
        {"[8]", 6000},
    };
    for (const auto& [value, expected] : cases) {
        // An empty row leaves the key out altogether, which is a different document from one where
        // the key holds null, though both end at the default.
        std::string doc = value.empty() ? "{}" : "{\"segundos_popup\": " + value + "}";
        EXPECT_EQ(normalise(J(doc)).auto_fecha, expected) << doc;
    }
}

// A separator is added just when the left part is neither empty nor already ends in one. An empty
// left part must not turn a relative name into an absolute path.
TEST(Paths, JoinedWithOneSeparatorAndTheUtf8Intact) {
    const std::pair<std::pair<std::string, std::string>, std::string> cases[] = {
        {{"data", "lista.json"}, "data/lista.json"},
        {{"data/", "lista.json"}, "data/lista.json"},
        {{"/", "fonts"}, "/fonts"},
        {{"", "fotos"}, "fotos"},
        {{"/home/pos/a\xC3\xA7\xC3\xA3o", "fotos"}, "/home/pos/a\xC3\xA7\xC3\xA3o/fotos"},
    };
    for (const auto& [parts, expected] : cases)
        EXPECT_EQ(join_path(parts.first, parts.second), expected) << parts.first;
}

// Inserting a code again replaces its value but keeps its first position, so "c5" stays at index 5
// and the size stays 1000. Codes are compared with case, and an absent code gives a null pointer.
TEST(Catalogue, OrderOfFirstInsertionAndLastEntry) {
    Catalogue c;
    for (int i = 0; i < 1000; ++i)
        c.insert("c" + std::to_string(i), Json::integer(std::to_string(i)));
    c.insert("c5", Json::string("again"));
    ASSERT_EQ(c.size(), 1000u);
    EXPECT_EQ(c.in_order()[5].first, "c5");
    EXPECT_EQ(c.lookup("c5")->text(), "again");
    EXPECT_EQ(c.lookup("c999")->text(), "999");
    EXPECT_EQ(c.lookup("C5"), nullptr);
    EXPECT_EQ(Catalogue().lookup("x"), nullptr);
}

// The third product's code is trimmed to "ABC123" and therefore replaces the first product while
// keeping its place ahead of "XYZ789". The fourth has no code and is left out, so two remain.
TEST(Normalise, WorkedExample) {
    Config c = normalise(J(R"({"produtos": [
        {"codbarras": "ABC123", "nome": "one"},
        {"codbarras": "XYZ789", "nome": "two"},
        {"codbarras": " ABC123 ", "nome": "three", "preco": 4.50},
        {"nome": "four"}],
      "segundos_popup": "7,5", "som": 0})"));
    ASSERT_EQ(c.produtos.size(), 2u);
    EXPECT_EQ(c.produtos.in_order()[0].first, "ABC123");
    EXPECT_EQ(c.produtos.in_order()[1].first, "XYZ789");
    const Produto* p = c.produtos.lookup("ABC123");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->get("nome")->text(), "three");
    EXPECT_EQ(p->get("codbarras")->text(), " ABC123 ");  // the entry is kept whole
    // The ordered list and the lookup must show the same replaced entry.
    EXPECT_EQ(c.produtos.in_order()[0].second.get("nome")->text(), "three");  // what the demo shows
    EXPECT_TRUE(p->get("preco")->is_double());
    // The comma makes "7,5" unreadable as a number, so the default applies and not 7500.
    EXPECT_EQ(c.auto_fecha, 6000);
    EXPECT_FALSE(c.som);
    EXPECT_FALSE(c.diag);
}

// The code is the text form of whatever value stands there, trimmed: 7.5 becomes "7.5", true
// becomes "True" and -0 becomes "0". Null, the empty string and a string of blanks all end as
// empty text, and those products are dropped.
TEST(Normalise, CodesAndSwitches) {
    Config c = normalise(J(R"({"produtos": [
        {"codbarras": 789}, {"codbarras": 7.5}, {"codbarras": null}, {"codbarras": ""},
        {"codbarras": " \u3000 "}, {"codbarras": true}, {"codbarras": -0}],
      "diagnostico": "false", "som": null})"));
    std::vector<std::string> codes;
    for (const auto& [code, entry] : c.produtos.in_order()) codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<std::string>{"789", "7.5", "True", "0"}));
    // The value is the string "false", which is not empty and so switches diagnosis on.
    EXPECT_TRUE(c.diag);
    // A `som` that is present but null is off; a missing one is on, as the second document shows.
    EXPECT_FALSE(c.som);

    Config empty = normalise(J(R"({"diagnostico": 1})"));
    EXPECT_TRUE(empty.produtos.empty());
    EXPECT_TRUE(empty.diag);
    EXPECT_TRUE(empty.som);
    EXPECT_EQ(empty.auto_fecha, 6000);
}

// The findings come beside the snapshot, typed and in reading order: the document's own keys,
// then each entry, then each product at the entry it takes; the snapshot is the same with them.
TEST(Normalise, FindingsComeInReadingOrderWithTheSameSnapshot) {
    const Json doc = J(R"({"produtos": [
        {"codbarras": "789100", "codadd": "12"},
        7,
        {"nome": "no code"},
        {"codbarras": 78910.5, "nome": "n", "preco": "p"},
        {"codbarras": "789100", "codadd": "", "nome": "n", "preco": "p"},
        {"codbarras": "12", "codadd": "ab\u202ecd", "nome": "n", "preco": "p"}
      ], "som": "yes", "segundos_popup": 500})");
    DocumentReport report;
    const Config with = normalise(doc, &report);
    const Config without = normalise(doc);
    EXPECT_EQ(with.produtos.size(), without.produtos.size());
    EXPECT_EQ(with.auto_fecha, without.auto_fecha);
    EXPECT_EQ(with.som, without.som);

    struct Seen {
        Rule rule;
        std::size_t entry;
        std::string code;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    for (const Finding& f : report.findings) seen.push_back({f.rule, f.entry, f.code});
    const std::vector<Seen> expected = {
        {Rule::SwitchIsText, 0, ""},         {Rule::SecondsOutOfRange, 0, ""},
        {Rule::EntryNotObject, 2, ""},       {Rule::EntryWithoutCode, 3, ""},
        {Rule::CodeIsDecimal, 4, "78910.5"}, {Rule::CodeNotScannable, 6, "12"},
        {Rule::DuplicateCode, 1, "789100"},  {Rule::CompanionEmpty, 5, "789100"},
        {Rule::CompanionInvisible, 6, "12"},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(report.findings[0].key, "som");
    EXPECT_TRUE(report.findings[0].read_as);
    EXPECT_EQ(report.findings[1].used_ms, 120000);
    EXPECT_EQ(report.findings[6].entries, (std::vector<std::size_t>{1, 5}));
    EXPECT_EQ(report.findings[8].character, U'\u202e');
    // Each product of the snapshot, in its order, with the entry it takes.
    EXPECT_EQ(report.used_entries, (std::vector<std::size_t>{5, 4, 6}));
}

// A wrong type costs no more than the part it stands in: a bad `produtos` leaves the switches
// readable, and a bad element leaves its neighbours. An object inside a nested array is not
// searched for.
TEST(Normalise, WrongShapes) {
    // `produtos` not an array: no catalogue, switches still read.
    Config c = normalise(J(R"({"produtos": {"codbarras": "ABC123"}, "som": false})"));
    EXPECT_TRUE(c.produtos.empty());
    EXPECT_FALSE(c.som);
    // Elements that are not objects are passed over one by one.
    c = normalise(
        J(R"({"produtos": ["ABC123", 5, null, [{"codbarras": "X"}], {"codbarras": "DEF456"}]})"));
    ASSERT_EQ(c.produtos.size(), 1u);
    EXPECT_NE(c.produtos.lookup("DEF456"), nullptr);
    // A document that is not an object gives the empty snapshot.
    c = normalise(J("[1, 2]"));
    EXPECT_TRUE(c.produtos.empty());
    EXPECT_EQ(c.auto_fecha, 6000);
}

// Each test gets its own folder with neither file in it and no cloud source set, so a test writes
// just the sources it is about.
class SourcesOrder : public ::testing::Test {
  protected:
    void SetUp() override {
        // If the folder could not be made, this fatal failure keeps the test body from running
        // with paths outside it.
        ASSERT_FALSE(dir.path().empty());
        sources.cache_file = folder / "config_cache.json";
        sources.lista_file = folder / "lista.json";
    }
    void write_file(const std::string& path, const std::string& text) {
        // Binary mode lets byte-order marks and NULs through unchanged. The stream is a temporary,
        // so the file is flushed and closed before the next statement reads it.
        std::ofstream(path, std::ios::binary) << text;
    }
    // The code of the first catalogue entry, naming which source was used.
    static std::string first(const Config& c) {
        // An empty catalogue gives "", which is no code used in these tests, and avoids indexing
        // an empty list.
        return c.produtos.empty() ? "" : c.produtos.in_order()[0].first;
    }

    // Must stay above `folder`, which is initialised from it: members are built in the order of
    // declaration.
    TempDir dir;
    std::filesystem::path folder{dir.path()};
    Sources sources;
};

// The 9 seconds are a second mark of origin. A result of 9000 shows that the settings came from
// this document too, since the cache document has no such key and would give 6000.
const char* const LIST_DOC = R"({"produtos": [{"codbarras": "LIST1"}], "segundos_popup": 9})";
const char* const CACHE = R"({"produtos": [{"codbarras": "CACHE1"}]})";

// With no source at all the program still gets a usable configuration: no products, sound on,
// diagnosis off and the default time. The failed read also has to leave a reason in `error`.
TEST_F(SourcesOrder, NoSourceGivesTheEmptyDocument) {
    Config c = carregar_config(sources, false);
    EXPECT_TRUE(c.produtos.empty());
    EXPECT_FALSE(c.diag);
    EXPECT_EQ(c.auto_fecha, 6000);
    EXPECT_TRUE(c.som);
    std::string error;
    EXPECT_FALSE(_ler_local(sources.lista_file, &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(SourcesOrder, CacheBeforeList) {
    write_file(sources.cache_file, CACHE);
    write_file(sources.lista_file, LIST_DOC);
    EXPECT_EQ(first(carregar_config(sources, false)), "CACHE1");
}

TEST_F(SourcesOrder, BadCacheFallsToList) {
    write_file(sources.lista_file, LIST_DOC);
    // In turn: cut-off JSON, an empty file, a byte-order mark before valid JSON, and a string
    // holding half of a two-byte character. Each must count as a failed read and send the search
    // on to the list.
    for (const char* bad : {"{\"produtos\": [", "", "\xEF\xBB\xBF{}", "{\"a\": \"\xC3\"}"}) {
        write_file(sources.cache_file, bad);
        Config c = carregar_config(sources, false);
        EXPECT_EQ(first(c), "LIST1") << bad;
        EXPECT_EQ(c.auto_fecha, 9000);
    }
}

// Null is valid JSON and counts as a document, so the list is not tried although it is there. The
// default 6000 in place of the list's 9000 confirms it.
TEST_F(SourcesOrder, CacheHoldingNullEndsTheSearch) {
    write_file(sources.cache_file, " null ");
    write_file(sources.lista_file, LIST_DOC);
    Config c = carregar_config(sources, false);
    EXPECT_TRUE(c.produtos.empty());
    EXPECT_EQ(c.auto_fecha, 6000);
}

// Windows Notepad saves UTF-8 with a byte-order mark: lista.json, written by a person, is read
// past one; the cache, our own, is not (BadCacheFallsToLista has one that fails).
TEST_F(SourcesOrder, ListaWithOneByteOrderMarkIsRead) {
    const std::string bom = "\xEF\xBB\xBF";
    write_file(sources.lista_file, bom + LIST_DOC);
    EXPECT_FALSE(_ler_local(sources.lista_file)) << "the plain reading rule is unchanged";
    LocalRead read;
    // The second argument allows one leading mark to be skipped, and `skipped_bom` reports that it
    // happened. The call above leaves it out and so fails on the same file.
    EXPECT_TRUE(_ler_local(sources.lista_file, true, read));
    EXPECT_TRUE(read.skipped_bom);
    EXPECT_EQ(first(carregar_config(sources, false)), "LIST1");

    // After the first mark is skipped the second is still there, and it is not valid JSON.
    write_file(sources.lista_file, bom + bom + LIST_DOC);
    EXPECT_TRUE(carregar_config(sources, false).produtos.empty()) << "only one is skipped";
    write_file(sources.lista_file, " " + bom + LIST_DOC);
    EXPECT_TRUE(carregar_config(sources, false).produtos.empty()) << "only at the very start";
}

// Notepad also saves as "UTF-16 LE" and "UTF-16 BE": such a list is not read, and the reason
// names the encoding, so that a person knows what to change.
TEST_F(SourcesOrder, ListaSavedAsUtf16IsRefusedByItsEncoding) {
    // Puts the byte-order mark in front and widens each character with a zero byte, after it for
    // little endian and before it for big endian: "{" becomes 7B 00 or 00 7B. This is right for
    // ASCII alone.
    auto utf16 = [](const std::string& ascii, bool little_endian) {
        std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
        for (const char c : ascii)
            out += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
        return out;
    };
    const struct {
        bool little_endian;
        const char* reason;
    } rows[] = {{true, "saved as UTF-16 LE; save it as UTF-8"},
                {false, "saved as UTF-16 BE; save it as UTF-8"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.reason);
        write_file(sources.lista_file, utf16(LIST_DOC, r.little_endian));
        LocalRead read;
        EXPECT_FALSE(_ler_local(sources.lista_file, true, read));
        // The failure must be told apart from plain bad JSON, because it is what carries the
        // advice on how to save the file.
        EXPECT_EQ(read.failure, LocalRead::Failure::NotUtf8);
        EXPECT_EQ(read.reason, r.reason);
        EXPECT_TRUE(carregar_config(sources, false).produtos.empty());
    }
}

// The stages build on one another: no files, then the list, then a cache that outranks it, then a
// cloud that outranks both.
TEST_F(SourcesOrder, ChoiceNamesItsSourceAndAReadFailureItsKind) {
    EXPECT_EQ(choose_document(sources, false).source, DocumentSource::None);
    write_file(sources.lista_file, LIST_DOC);
    EXPECT_EQ(choose_document(sources, false).source, DocumentSource::Lista);
    write_file(sources.cache_file, "null");
    const ChosenDocument null_cache = choose_document(sources, false);
    EXPECT_EQ(null_cache.source, DocumentSource::Cache);
    EXPECT_TRUE(null_cache.document.is_null());
    // A copy, so that `sources` itself stays without a cloud for the rest of the test.
    Sources with_cloud = sources;
    with_cloud.cloud = [] { return read_json(R"({"produtos": []})"); };
    EXPECT_EQ(choose_document(with_cloud, true).source, DocumentSource::Cloud);

    using F = LocalRead::Failure;
    struct Row {
        const char* content;  // nullptr: no file
        F failure;
        const char* reason;
    };
    // Positions count from 1 and columns count characters, not bytes. In the third row the "x" is
    // the 15th character; the two accented letters take two bytes each, so a byte count would give
    // 17.
    const Row rows[] = {
        {nullptr, F::Missing, "missing"},
        {"{\n  \"produtos\": [1,\n  ]\n}", F::NotJson, "invalid value at line 3, column 3"},
        {"{\"nome\": \"\xC3\xA1\xC3\xA9\" x}", F::NotJson,
         "',' or '}' expected at line 1, column 15"},
        {LIST_DOC, F::None, ""},
    };
    for (const Row& r : rows) {
        // Clears what the previous row left, and before the first row the "null" written above;
        // otherwise the row without a file would find one.
        std::filesystem::remove(sources.cache_file);
        if (r.content) write_file(sources.cache_file, r.content);
        LocalRead read;
        _ler_local(sources.cache_file, false, read);
        EXPECT_EQ(read.failure, r.failure) << (r.content ? r.content : "no file");
        EXPECT_EQ(read.reason, r.reason);
    }
    std::filesystem::create_directory(sources.cache_file + ".d");
    LocalRead dir_read;
    EXPECT_FALSE(_ler_local(sources.cache_file + ".d", false, dir_read));
    EXPECT_EQ(dir_read.failure, F::NotAFile);
}

// Arrays, strings, numbers and booleans read without error but cannot be a configuration, so the
// search goes on. Null is the one value other than an object that ends it.
TEST_F(SourcesOrder, WrongShapeFileCountsAsFailed) {
    write_file(sources.lista_file, LIST_DOC);
    for (const char* shape : {"[{\"codbarras\": \"X\"}]", "\"text\"", "12", "true"}) {
        write_file(sources.cache_file, shape);
        EXPECT_TRUE(_ler_local(sources.cache_file)) << shape;  // it reads...
        EXPECT_EQ(first(carregar_config(sources, false)), "LIST1")
            << shape;  // ...but is passed over
    }
}

TEST_F(SourcesOrder, CloudFirst) {
    write_file(sources.cache_file, CACHE);
    write_file(sources.lista_file, LIST_DOC);
    int calls = 0;
    // The lambda counts its calls in `calls` by reference, so the test can tell whether the cloud
    // was asked at all and not just whose document won.
    sources.cloud = [&]() -> std::optional<Json> {
        ++calls;
        return J(R"({"produtos": [{"codbarras": "CLOUD1"}], "diagnostico": true})");
    };
    Config c = carregar_config(sources);
    EXPECT_EQ(first(c), "CLOUD1");
    EXPECT_TRUE(c.diag);
    // Passing false leaves the cloud out, and the count of 1 below proves that it was not even
    // called.
    EXPECT_EQ(first(carregar_config(sources, false)), "CACHE1");
    EXPECT_EQ(calls, 1);
}

// No document, an exception and a document of the wrong shape are treated alike. The exception
// must be caught inside carregar_config, or it would end this test.
TEST_F(SourcesOrder, CloudFailureIsIgnored) {
    write_file(sources.lista_file, LIST_DOC);
    sources.cloud = []() -> std::optional<Json> { return std::nullopt; };
    EXPECT_EQ(first(carregar_config(sources)), "LIST1");
    sources.cloud = []() -> std::optional<Json> { throw std::runtime_error("no network"); };
    EXPECT_EQ(first(carregar_config(sources)), "LIST1");
    sources.cloud = []() -> std::optional<Json> { return J("[1]"); };
    EXPECT_EQ(first(carregar_config(sources)), "LIST1");
}

TEST_F(SourcesOrder, LargeFile) {
    // Large files take another road into memory; the bytes must arrive whole.
    const std::string photo = "data:image/png;base64," + std::string(6 << 20, 'Q');
    write_file(sources.lista_file, R"({"produtos": [{"codbarras": "FOTO01", "foto_data": ")" +
                                       photo + R"("}], "som": false})");
    Config c = carregar_config(sources, false);
    ASSERT_NE(c.produtos.lookup("FOTO01"), nullptr);
    EXPECT_EQ(c.produtos.lookup("FOTO01")->get("foto_data")->text(), photo);
    EXPECT_FALSE(c.som);
}

// A FIFO (which no writer ever opens), a folder, a link to itself or a device at a document's
// name: that source is passed over at once as not a file, and the next one is read.
TEST_F(SourcesOrder, AnythingButAFileIsPassedOverWithoutWaiting) {
    for (const NotAFile& kind : not_a_file_kinds()) {
        SCOPED_TRACE(kind.what);
        // Each kind takes the place of the cache in one round and of the list in the next, while
        // the other name holds a good document.
        for (const std::string* at : {&sources.cache_file, &sources.lista_file}) {
            // Both names are cleared before anything is written. A FIFO left from the round before
            // would make write_file wait for a reader, and a folder would make it fail.
            std::filesystem::remove_all(sources.cache_file);
            std::filesystem::remove_all(sources.lista_file);
            ASSERT_TRUE(kind.make(*at));
            // Comparing addresses tells which of the two names the loop is at.
            const bool cache_taken = at == &sources.cache_file;
            write_file(cache_taken ? sources.lista_file : sources.cache_file,
                       cache_taken ? LIST_DOC : CACHE);
            LocalRead read;
            // The list is read with the byte-order mark allowed and the cache without. The refusal
            // must be the same either way.
            EXPECT_FALSE(_ler_local(*at, !cache_taken, read));
            EXPECT_EQ(read.failure, LocalRead::Failure::NotAFile);
            EXPECT_EQ(read.reason, "not a file");
            EXPECT_EQ(first(carregar_config(sources, false)), cache_taken ? "LIST1" : "CACHE1");
        }
    }
}

// Complements the direct reads above by checking the whole choice: a folder under the cache's name
// does not stop the list from being used.
TEST_F(SourcesOrder, FolderInPlaceOfAFile) {
    std::filesystem::create_directory(sources.cache_file);
    write_file(sources.lista_file, LIST_DOC);
    EXPECT_EQ(first(carregar_config(sources, false)), "LIST1");
}

}  // namespace
}  // namespace brivatag
