// The sync loop: sleep first, then rebuild and publish; a failed rebuild keeps the snapshot; a
// reader on another thread never sees two snapshots mixed. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "catalogue/sync_loop.h"

namespace brivatag {
namespace {

struct Parar {};

// Snapshot number `n`: auto_fecha cycles through 1000, 2000, 3000 ms; diag is on exactly at
// 2000; there are auto_fecha / 1000 products, each code carrying `n`; som is the opposite of diag.
Config numerado(int n) {
    Config c;
    c.auto_fecha = 1000 * (1 + n % 3);
    c.diag = c.auto_fecha == 2000;
    c.som = !c.diag;
    for (int i = 0; i < c.auto_fecha / 1000; ++i)
        c.produtos.inserir(std::to_string(n) + "-" + std::to_string(i), Produto());
    return c;
}

// The number of a consistent snapshot, or -1 when its fields disagree.
int numero_de(const Config& c) {
    if (c.diag != (c.auto_fecha == 2000) || c.som == c.diag) return -1;
    if (c.produtos.tamanho() != static_cast<std::size_t>(c.auto_fecha / 1000)) return -1;
    int n = -2;
    for (const auto& [codigo, p] : c.produtos.em_ordem()) {
        const int m = std::stoi(codigo.substr(0, codigo.find('-')));
        if (n != -2 && m != n) return -1;
        n = m;
    }
    return n;
}

TEST(SyncLoop, SleepsFirstThenPublishesAndKeepsTheSnapshotWhenARebuildFails) {
    Snapshot snapshot(std::make_shared<const Config>(numerado(0)));
    int carregados = 0, dormidos = 0;
    std::vector<int> vistos;  // the snapshot number at each sleep
    auto carregar = [&] {
        ++carregados;
        if (carregados % 3 == 0) throw std::runtime_error("sem fonte");
        return numerado(carregados);
    };
    auto dormir = [&] {
        // Nothing is rebuilt before the first pause.
        if (dormidos == 0) {
            EXPECT_EQ(carregados, 0);
        }
        vistos.push_back(numero_de(*snapshot.atual()));
        if (++dormidos == 7) throw Parar{};
    };
    EXPECT_THROW(sync_loop(snapshot, carregar, dormir), Parar);
    EXPECT_EQ(carregados, 6);
    // Rebuilds 3 and 6 threw: snapshots 2 and 5 stayed.
    EXPECT_EQ(vistos, (std::vector<int>{0, 1, 2, 2, 4, 5, 5}));
}

TEST(SyncLoop, AReaderNeverSeesTwoSnapshotsMixed) {
    Snapshot snapshot(std::make_shared<const Config>(numerado(0)));
    std::atomic<bool> fim{false};
    std::atomic<long> leituras{0};
    std::thread sync([&] {
        int n = 0;
        try {
            sync_loop(
                snapshot, [&] { return numerado(++n); },
                [&] {
                    if (n == 3000) throw Parar{};
                    // Lets the reader in between publications even on a busy machine; the
                    // reader keeps reading while the next snapshot is built and installed.
                    const long desde = leituras.load();
                    while (leituras.load() < desde + 2) std::this_thread::yield();
                });
        } catch (const Parar&) {
        }
        fim = true;
    });
    int mudancas = 0, anterior = 0, ruins = 0;
    while (!fim) {
        const ConfigPtr atual = snapshot.atual();
        const int n = numero_de(*atual);
        if (n < 0 || n < anterior) ++ruins;
        if (n != anterior) ++mudancas;
        anterior = n;
        ++leituras;
    }
    sync.join();
    EXPECT_EQ(ruins, 0);
    EXPECT_EQ(numero_de(*snapshot.atual()), 3000);
    // The reader did run while snapshots were being replaced.
    EXPECT_GT(mudancas, 100) << leituras << " reads";
}

}  // namespace
}  // namespace brivatag
