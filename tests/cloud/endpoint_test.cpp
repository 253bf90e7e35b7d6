// Where the configuration service is: config_url.txt in the data folder, else the built-in base.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "catalogue/cloud.h"
#include "tests/cloud/cloud_support.h"

namespace brivatag {
namespace {

TEST(Endpoint, BuiltInBaseIsHttpsWithoutTrailingSlash) {
    const std::string default_value = DEFAULT_CONFIG_BASE;
    EXPECT_EQ(default_value.rfind("https://", 0), 0u);
    EXPECT_NE(default_value.back(), '/');
    EXPECT_EQ(config_url_for(default_value), default_value + "/api/config");
}

TEST(Endpoint, ConfigUrlFile) {
    struct Case {
        const char* nome;
        std::optional<std::string> contents;  // nothing: no file
        std::string base;                     // "" stands for itself; "*" for the built-in base
    };
    const std::string default_value = "*";
    const std::vector<Case> cases = {
        {"absent", std::nullopt, default_value},
        {"two trailing slashes and a line break", "https://loja.example//\n",
         "https://loja.example"},
        {"only a slash", "/", ""},
        {"only slashes and blanks", " ///\r\n", ""},
        {"empty", "", default_value},
        {"only white space", " \t\r\n\xc2\xa0\xe3\x80\x80", default_value},
        {"Unicode blanks trimmed, inside kept", "\xc2\xa0 http://h:8080/a b/ \xe2\x80\xa8",
         "http://h:8080/a b"},
        {"not UTF-8", "https://loja.example/\xff", default_value},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        TempDir dados;
        if (c.contents) write_file(dados / "config_url.txt", *c.contents);
        EXPECT_EQ(resolve_config_base(dados.path()), c.base == "*" ? DEFAULT_CONFIG_BASE : c.base);
    }
    EXPECT_EQ(config_url_for(""), "/api/config");
}

TEST(Endpoint, AFolderNamedConfigUrlCountsAsAbsent) {
    TempDir dados;
    std::filesystem::create_directory(dados / "config_url.txt");
    EXPECT_EQ(resolve_config_base(dados.path()), DEFAULT_CONFIG_BASE);
}

TEST(Endpoint, AFileThatFailsToReadLeavesTheBuiltInBase) {
    TempDir dados;
    // A regular file to every test, whose reading fails with an I/O error.
    std::filesystem::create_symlink("/proc/self/mem", dados / "config_url.txt");
    EXPECT_EQ(resolve_config_base(dados.path()), DEFAULT_CONFIG_BASE);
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
