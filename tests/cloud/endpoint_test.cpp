// Where the configuration service is: config_url.txt in the data folder, else the built-in base.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "catalogue/cloud.h"
#include "tests/cloud/cloud_support.h"

namespace brivatag {
namespace {

TEST(Endpoint, BuiltInBaseIsHttpsWithoutTrailingSlash) {
    const std::string padrao = CONFIG_BASE_PADRAO;
    EXPECT_EQ(padrao.rfind("https://", 0), 0u);
    EXPECT_NE(padrao.back(), '/');
    EXPECT_EQ(config_url_de(padrao), padrao + "/api/config");
}

TEST(Endpoint, ConfigUrlFile) {
    struct Caso {
        const char* nome;
        std::optional<std::string> conteudo;  // nothing: no file
        std::string base;                     // "" stands for itself; "*" for the built-in base
    };
    const std::string padrao = "*";
    const std::vector<Caso> casos = {
        {"absent", std::nullopt, padrao},
        {"two trailing slashes and a line break", "https://loja.example//\n",
         "https://loja.example"},
        {"only a slash", "/", ""},
        {"only slashes and blanks", " ///\r\n", ""},
        {"empty", "", padrao},
        {"only white space", " \t\r\n\xc2\xa0\xe3\x80\x80", padrao},
        {"Unicode blanks trimmed, inside kept", "\xc2\xa0 http://h:8080/a b/ \xe2\x80\xa8",
         "http://h:8080/a b"},
        {"not UTF-8", "https://loja.example/\xff", padrao},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TempDir dados;
        if (c.conteudo) gravar_arquivo(dados / "config_url.txt", *c.conteudo);
        EXPECT_EQ(resolver_config_base(dados.path()), c.base == "*" ? CONFIG_BASE_PADRAO : c.base);
    }
    EXPECT_EQ(config_url_de(""), "/api/config");
}

TEST(Endpoint, AFolderNamedConfigUrlCountsAsAbsent) {
    TempDir dados;
    std::filesystem::create_directory(dados / "config_url.txt");
    EXPECT_EQ(resolver_config_base(dados.path()), CONFIG_BASE_PADRAO);
}

TEST(Endpoint, AFileThatFailsToReadLeavesTheBuiltInBase) {
    TempDir dados;
    // A regular file to every test, whose reading fails with an I/O error.
    std::filesystem::create_symlink("/proc/self/mem", dados / "config_url.txt");
    EXPECT_EQ(resolver_config_base(dados.path()), CONFIG_BASE_PADRAO);
}

}  // namespace
}  // namespace brivatag
