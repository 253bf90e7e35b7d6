// Where the configuration service is: config_url.txt in the data folder, else the built-in base.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "catalogue/cloud.h"
#include "tests/cloud/cloud_support.h"

namespace brivatag {
namespace {

TEST(Endpoint, BuiltInBaseIsHttpsWithoutTrailingSlash) {
    const std::string built_in = DEFAULT_CONFIG_BASE;
    EXPECT_EQ(built_in.rfind("https://", 0), 0u);
    EXPECT_NE(built_in.back(), '/');
    EXPECT_EQ(config_url_for(built_in), built_in + "/api/config");
}

TEST(Endpoint, ConfigUrlFile) {
    struct Case {
        const char* what;
        std::optional<std::string> contents;  // nothing: no file
        std::string base;                     // "" stands for itself; "*" for the built-in base
    };
    const std::string built_in = "*";
    const std::vector<Case> cases = {
        {"absent", std::nullopt, built_in},
        {"two trailing slashes and a line break", "https://shop.example//\n",
         "https://shop.example"},
        {"only a slash", "/", ""},
        {"only slashes and blanks", " ///\r\n", ""},
        {"empty", "", built_in},
        {"only white space", " \t\r\n\xc2\xa0\xe3\x80\x80", built_in},
        {"Unicode blanks trimmed, inside kept", "\xc2\xa0 http://h:8080/a b/ \xe2\x80\xa8",
         "http://h:8080/a b"},
        {"not UTF-8", "https://shop.example/\xff", built_in},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir data;
        if (c.contents) write_file(data / "config_url.txt", *c.contents);
        EXPECT_EQ(resolve_config_base(data.path()), c.base == "*" ? DEFAULT_CONFIG_BASE : c.base);
    }
    EXPECT_EQ(config_url_for(""), "/api/config");
}

TEST(Endpoint, AFolderNamedConfigUrlCountsAsAbsent) {
    TempDir data;
    std::filesystem::create_directory(data / "config_url.txt");
    EXPECT_EQ(resolve_config_base(data.path()), DEFAULT_CONFIG_BASE);
}

TEST(Endpoint, AFileThatFailsToReadLeavesTheBuiltInBase) {
    TempDir data;
    // A regular file to every test, whose reading fails with an I/O error.
    std::filesystem::create_symlink("/proc/self/mem", data / "config_url.txt");
    EXPECT_EQ(resolve_config_base(data.path()), DEFAULT_CONFIG_BASE);
}

}  // namespace
}  // namespace brivatag
