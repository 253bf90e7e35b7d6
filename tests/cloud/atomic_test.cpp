// The atomic cache write: what lands on disk, the failures that go to the caller, and that a
// writer killed at any moment leaves the old file or the whole new one.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "catalogue/cloud.h"
#include "catalogue/json_io.h"
#include "tests/cloud/cloud_support.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;

// Two documents of a few hundred kilobytes that differ throughout, so a torn write shows.
std::string documento(char marca) {
    std::string s = "{\"produtos\": [";
    for (int i = 0; i < 4000; ++i) {
        if (i) s += ", ";
        s += "{\"codbarras\": \"" + std::to_string(100000 + i) + "\", \"nome\": \"" +
             std::string(40, marca) + "\"}";
    }
    return s + "], \"versao\": \"" + marca + "\"}";
}

// Child mode: writes the two documents in turn, for ever.
[[noreturn]] void escrever_sem_fim(const std::string& caminho) {
    const std::string a = documento('A'), b = documento('B');
    for (bool vez = false;; vez = !vez) _gravar_atomico(caminho, vez ? b : a);
}

TEST(AtomicWrite, WritesExactBytesAndReplacesTheTarget) {
    TempDir d;
    const std::string alvo = d / "config_cache.json";
    gravar_arquivo(alvo, "antigo");
    const std::string texto = std::string("{\"a\": \"\xc3\xa7\\n\"}") + '\0' + "x";
    ASSERT_TRUE(_gravar_atomico(alvo, texto));
    EXPECT_EQ(ler_arquivo(alvo), texto);
    EXPECT_FALSE(fs::exists(alvo + ".tmp"));
    ASSERT_TRUE(_gravar_atomico(alvo, ""));
    EXPECT_EQ(ler_arquivo(alvo), "");
}

TEST(AtomicWrite, FailuresGoToTheCallerAndLeaveTheTarget) {
    struct Caso {
        const char* nome;
        std::function<std::string(const TempDir&)> preparar;  // gives the target path
        bool tmp_fica;                                        // the temporary file stays behind
    };
    const std::vector<Caso> casos = {
        {"folder missing", [](const TempDir& d) { return d / "falta/config_cache.json"; }, false},
        {"a folder where the temporary file goes",
         [](const TempDir& d) {
             fs::create_directory(d / "config_cache.json.tmp");
             return d / "config_cache.json";
         },
         false},
        {"a non-empty folder as the target",
         [](const TempDir& d) {
             fs::create_directories(d / "config_cache.json/dentro");
             return d / "config_cache.json";
         },
         true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TempDir d;
        const std::string alvo = c.preparar(d);
        std::string erro;
        EXPECT_FALSE(_gravar_atomico(alvo, "{}", &erro));
        EXPECT_FALSE(erro.empty());
        EXPECT_FALSE(fs::is_regular_file(alvo));
        // Nothing is cleaned up: the next write overwrites it.
        EXPECT_EQ(fs::is_regular_file(alvo + ".tmp"), c.tmp_fica);
    }
}

TEST(AtomicWrite, AWriterKilledAtAnyMomentLeavesAWholeDocument) {
    TempDir d;
    const std::string alvo = d / "config_cache.json";
    const std::string a = documento('A'), b = documento('B');
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::mt19937 sorte(std::random_device{}());
    std::uniform_int_distribution<int> espera_us(0, 30000);
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE("kill " + std::to_string(i));
        ChildProcess filho({self, "--writer", alvo});
        ASSERT_GT(filho.pid(), 0);
        // The first round waits for a first complete write; later ones kill at random.
        if (i == 0) {
            ASSERT_TRUE(wait_until([&] { return fs::exists(alvo); }, std::chrono::seconds(30)));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(espera_us(sorte)));
        ::kill(filho.pid(), SIGKILL);
        filho.wait_exit(std::chrono::seconds(10));
        const auto lido = ler_arquivo(alvo);
        ASSERT_TRUE(lido);
        ASSERT_TRUE(*lido == a || *lido == b) << "torn cache of " << lido->size() << " bytes";
        ASSERT_TRUE(ler_json(*lido));
    }
}

}  // namespace
}  // namespace brivatag

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--writer") == 0) brivatag::escrever_sem_fim(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
