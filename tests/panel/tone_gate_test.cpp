// The tone of a show: at most one plays at a time, and a tone asked for meanwhile is dropped, so
// fast scanning never piles up threads waiting for the sound device.

#include <gtest/gtest.h>

#include <QFile>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "tests/panel/panel_support.h"
#include "tests/support/child_process.h"

namespace brivatag {
namespace {

using namespace std::chrono_literals;
using test::entry;
using test::txt;

int thread_count() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("Threads:")) return line.mid(8).trimmed().toInt();
    return -1;
}

// A tone that plays until the test lets it end.
struct HeldTone {
    void play() {
        ++started;
        std::unique_lock lk(mu);
        cv.wait(lk, [&] { return released; });
        released = false;
        lk.unlock();
        ++ended;  // the last thing the tone's thread touches here
    }
    void release() {
        std::lock_guard lk(mu);
        released = true;
        cv.notify_all();
    }
    std::mutex mu;
    std::condition_variable cv;
    bool released = false;
    std::atomic<int> started{0}, ended{0};
};

TEST(Tone, OnlyOneAtATimeAndThoseAskedForMeanwhileAreDropped) {
    test::qt_app();
    HeldTone tone;
    test::FakeTimers timers;
    PanelContext ctx;
    ctx.snapshot = [] { return std::make_shared<const Config>(); };  // som is on by default
    ctx.timers = &timers;
    ctx.has_sound = true;
    ctx.tone = [&tone] { tone.play(); };
    ctx.screen_w = 1920;
    ctx.screen_h = 1080;
    Panel panel(std::move(ctx));
    ASSERT_TRUE(Config().som);

    const int threads_before = thread_count();
    // 50 scans a second for 4 s, all shown while the first tone still plays.
    for (int i = 0; i < 200; ++i) panel.mostrar(entry({{"nome", txt(std::to_string(i))}}));
    ASSERT_TRUE(wait_until([&] { return tone.started == 1; }, 10s));
    EXPECT_EQ(tone.started, 1);
    EXPECT_LE(thread_count(), threads_before + 1);

    // Once it has ended, the next show plays again.
    tone.release();
    ASSERT_TRUE(wait_until(
        [&] {
            panel.mostrar(entry({}));
            return tone.started == 2;
        },
        10s));
    tone.release();
    ASSERT_TRUE(wait_until([&] { return tone.ended == 2; }, 10s));
    EXPECT_TRUE(wait_until([&] { return thread_count() <= threads_before; }, 10s));
}

}  // namespace
}  // namespace brivatag
