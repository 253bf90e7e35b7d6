// The sync loop: sleep first, then rebuild and publish; a failed rebuild keeps the snapshot; a
// reader on another thread never sees two snapshots mixed. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "catalogue/sync_loop.h"

namespace brivatag {
namespace {

struct Stop {};

// Snapshot number `n`: auto_fecha cycles through 1000, 2000, 3000 ms; diag is on exactly at
// 2000; there are auto_fecha / 1000 products, each code carrying `n`; som is the opposite of diag.
Config numbered(int n) {
    Config c;
    c.auto_fecha = 1000 * (1 + n % 3);
    c.diag = c.auto_fecha == 2000;
    c.som = !c.diag;
    for (int i = 0; i < c.auto_fecha / 1000; ++i)
        c.produtos.insert(std::to_string(n) + "-" + std::to_string(i), Produto());
    return c;
}

// The number of a consistent snapshot, or -1 when its fields disagree.
int number_of(const Config& c) {
    if (c.diag != (c.auto_fecha == 2000) || c.som == c.diag) return -1;
    if (c.produtos.size() != static_cast<std::size_t>(c.auto_fecha / 1000)) return -1;
    int n = -2;
    for (const auto& [code, p] : c.produtos.in_order()) {
        const int m = std::stoi(code.substr(0, code.find('-')));
        if (n != -2 && m != n) return -1;
        n = m;
    }
    return n;
}

TEST(SyncLoop, SleepsFirstThenPublishesAndKeepsTheSnapshotWhenARebuildFails) {
    Snapshot snapshot(std::make_shared<const Config>(numbered(0)));
    int loaded = 0, slept = 0;
    std::vector<int> seen;  // the snapshot number at each sleep
    auto load = [&] {
        ++loaded;
        if (loaded % 3 == 0) throw std::runtime_error("no source");
        return numbered(loaded);
    };
    auto sleep_for = [&] {
        // Nothing is rebuilt before the first pause.
        if (slept == 0) {
            EXPECT_EQ(loaded, 0);
        }
        seen.push_back(number_of(*snapshot.current()));
        if (++slept == 7) throw Stop{};
    };
    EXPECT_THROW(sync_loop(snapshot, load, sleep_for), Stop);
    EXPECT_EQ(loaded, 6);
    // Rebuilds 3 and 6 threw: snapshots 2 and 5 stayed.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 2, 4, 5, 5}));
}

TEST(SyncLoop, AReaderNeverSeesTwoSnapshotsMixed) {
    Snapshot snapshot(std::make_shared<const Config>(numbered(0)));
    std::atomic<bool> end{false};
    std::atomic<long> reads{0};
    std::thread sync([&] {
        int n = 0;
        try {
            sync_loop(
                snapshot, [&] { return numbered(++n); },
                [&] {
                    if (n == 3000) throw Stop{};
                    // Lets the reader in between publications even on a busy machine; the
                    // reader keeps reading while the next snapshot is built and installed.
                    const long since = reads.load();
                    while (reads.load() < since + 2) std::this_thread::yield();
                });
        } catch (const Stop&) {
        }
        end = true;
    });
    int changes = 0, previous = 0, bad = 0;
    while (!end) {
        const ConfigPtr current = snapshot.current();
        const int n = number_of(*current);
        if (n < 0 || n < previous) ++bad;
        if (n != previous) ++changes;
        previous = n;
        ++reads;
    }
    sync.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(number_of(*snapshot.current()), 3000);
    // The reader did run while snapshots were being replaced.
    EXPECT_GT(changes, 100) << reads << " reads";
}

}  // namespace
}  // namespace brivatag
