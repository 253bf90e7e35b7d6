// Where the configuration service is: config_url.txt in the data folder, else the built-in base.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "catalogue/local_file.h"
#include "cloud/endpoint.h"
#include "tests/cloud/cloud_support.h"
#include "tests/support/files.h"

namespace brivatag {
namespace {

TEST(Endpoint, BuiltInBaseIsHttpsWithoutTrailingSlash) {
    const std::string built_in = DEFAULT_CONFIG_BASE;
    EXPECT_EQ(built_in.rfind("https://", 0), 0u);
    EXPECT_NE(built_in.back(), '/');
    EXPECT_EQ(config_url_for(built_in), built_in + "/api/config");
}

// A build given no address must not fall back on a domain someone could register: every
// checkout without config_url.txt would take its catalogue from them.
TEST(Endpoint, BuiltInBaseNamesNoServiceUnlessTheBuildGaveOne) {
    const std::string given = BRIVATAG_CONFIG_BASE_GIVEN;
    if (given.empty()) {
        EXPECT_FALSE(names_a_service(DEFAULT_CONFIG_BASE)) << DEFAULT_CONFIG_BASE;
    } else {
        EXPECT_EQ(DEFAULT_CONFIG_BASE, given);
        EXPECT_TRUE(names_a_service(DEFAULT_CONFIG_BASE));
    }
}

TEST(Endpoint, OnlyTheReservedInvalidNameNamesNoService) {
    const std::pair<const char*, bool> cases[] = {
        {"https://service-not-configured.invalid", false},
        {"https://Service-Not-Configured.INVALID", false},
        {"https://x.invalid.:8443/base", false},
        {"http://invalid", false},
        {"https://config.example.com", true},
        {"https://invalid.example.com", true},
        {"https://shop.invalidated", true},
        {"http://127.0.0.1:9", true},
    };
    for (const auto& [base, named] : cases) {
        SCOPED_TRACE(base);
        EXPECT_EQ(names_a_service(base), named);
    }
}

TEST(Endpoint, ConfigUrlFile) {
    struct Case {
        const char* what;
        std::optional<std::string> contents;  // nothing: no file
        std::string base;                     // "" stands for itself; "*" for the built-in base
        std::string unused = "";              // why the file gave nothing
        bool bom = false;
    };
    const std::string default_value = "*";
    const std::string bom = "\xEF\xBB\xBF";
    const std::vector<Case> cases = {
        {"absent", std::nullopt, default_value, "is missing"},
        {"two trailing slashes and a line break", "https://shop.example//\n",
         "https://shop.example"},
        {"only a slash", "/", ""},
        {"only slashes and blanks", " ///\r\n", ""},
        {"empty", "", default_value, "is empty"},
        {"only white space", " \t\r\n\xc2\xa0\xe3\x80\x80", default_value, "is empty"},
        {"Unicode blanks trimmed, inside kept", "\xc2\xa0 http://h:8080/a b/ \xe2\x80\xa8",
         "http://h:8080/a b"},
        {"not UTF-8", "https://shop.example/\xff", default_value, "is not UTF-8 text"},
        // Notepad's other encodings, named so that a person knows what to change.
        {"UTF-16 LE", std::string("\xFF\xFEh\0t\0t\0p\0:\0/\0/\0h\0", 18), default_value,
         "saved as UTF-16 LE; save it as UTF-8"},
        {"UTF-16 BE", std::string("\xFE\xFF\0h\0t\0t\0p\0:\0/\0/\0h", 18), default_value,
         "saved as UTF-16 BE; save it as UTF-8"},
        // Windows Notepad's UTF-8: one leading byte-order mark is skipped, and only one.
        {"a byte-order mark", bom + "https://shop.example/\r\n", "https://shop.example", "", true},
        {"two byte-order marks", bom + bom + "https://shop.example", bom + "https://shop.example",
         "", true},
        {"a byte-order mark and nothing else", bom + "\r\n", default_value, "is empty", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir data;
        if (c.contents) write_file(data / "config_url.txt", *c.contents);
        const std::string base = c.base == "*" ? DEFAULT_CONFIG_BASE : c.base;
        EXPECT_EQ(resolve_config_base(data.path()), base);
        const ConfigBaseSource source = explain_config_base(data.path());
        EXPECT_EQ(source.base, base);
        EXPECT_EQ(source.from_file, c.unused.empty());
        EXPECT_EQ(source.file_unused, c.unused);
        EXPECT_EQ(source.had_bom, c.bom);
    }
    EXPECT_EQ(config_url_for(""), "/api/config");
}

// Whatever stands at the name instead of a file is passed over at once: a FIFO with no writer
// would otherwise hold the start-up for good.
TEST(Endpoint, AnythingButAFileAtTheNameIsPassedOverWithoutWaiting) {
    for (const NotAFile& kind : not_a_file_kinds()) {
        SCOPED_TRACE(kind.what);
        TempDir data;
        ASSERT_TRUE(kind.make(data / "config_url.txt"));
        EXPECT_EQ(resolve_config_base(data.path()), DEFAULT_CONFIG_BASE);
        EXPECT_EQ(explain_config_base(data.path()).file_unused, "is not a file");
    }
}

TEST(Endpoint, AFileThatFailsToReadLeavesTheBuiltInBase) {
    TempDir data;
    // A regular file to every test, whose reading fails with an I/O error.
    std::filesystem::create_symlink("/proc/self/mem", data / "config_url.txt");
    EXPECT_EQ(resolve_config_base(data.path()), DEFAULT_CONFIG_BASE);
    EXPECT_EQ(explain_config_base(data.path()).file_unused, "cannot be read");
}

// Read no further than the documents' cap: beyond it the file is refused as it stands (and its
// hole of NUL bytes never becomes part of an address).
TEST(Endpoint, AFileBeyondTheCapLeavesTheBuiltInBase) {
    TempDir dados;
    write_file(dados / "config_url.txt", "https://loja.example");
    std::filesystem::resize_file(dados / "config_url.txt", MAX_DOCUMENT_BYTES + 1);
    const std::string base = resolve_config_base(dados.path());
    EXPECT_TRUE(base == DEFAULT_CONFIG_BASE) << "a base of " << base.size() << " bytes";
}

}  // namespace
}  // namespace brivatag
