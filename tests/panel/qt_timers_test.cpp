// The Qt timers: order, cancelling, and the panel on real timers.

#include <gtest/gtest.h>

#include <chrono>

#include "panel/qt_timers.h"
#include "tests/panel/panel_support.h"
#include "tests/support/child_process.h"

namespace brivatag {
namespace {

using namespace std::chrono_literals;

// Runs Qt timers on the test's own thread and checks when their callbacks arrive. No event loop is
// running here, so each wait processes pending events before it tests its condition, and gives up
// after 5 s. The first two tests drive the timer source directly, and the last two go through a
// panel, once on real timers and once on fake ones.
bool wait_with_events(const std::function<bool()>& pred) {
    return wait_until(
        [&] {
            QApplication::processEvents();
            return pred();
        },
        5s);
}

TEST(QtTimers, FireOnceAndCancelOnlyWhatIsPending) {
    test::qt_app();
    QtTimerSource t;
    std::vector<int> order;
    const auto a = t.schedule(30, [&] { order.push_back(1); });
    const auto b = t.schedule(10, [&] { order.push_back(2); });
    const auto c = t.schedule(20, [&] { order.push_back(3); });
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    // Cancelled while pending, so of the delays 30, 10 and 20 only 10 and 30 fire, which gives 2
    // and then 1.
    t.cancel(c);
    ASSERT_TRUE(wait_with_events([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    // Cancelling handles that have fired, or that never existed, does nothing.
    t.cancel(a);
    t.cancel(b);
    t.cancel(9999);
    // A fresh timer must still fire after those cancels, even with a delay of 0.
    const auto d = t.schedule(0, [&] { order.push_back(4); });
    ASSERT_TRUE(wait_with_events([&] { return order.size() == 3; }));
    t.cancel(d);
    EXPECT_EQ(order.back(), 4);
}

TEST(QtTimers, CancellingItsOwnHandleWhileFiringIsHarmless) {
    test::qt_app();
    QtTimerSource t;
    // Declared before the callback that captures it by reference; the callback runs later, from
    // event processing, and by then the real handle is stored here.
    TimerSource::Handle h = 0;
    int times = 0, after = 0;
    h = t.schedule(0, [&] {
        ++times;
        t.cancel(h);  // as the auto-close does through esconder
        t.schedule(0, [&] { ++after; });
    });
    ASSERT_TRUE(wait_with_events([&] { return after == 1; }));
    EXPECT_EQ(times, 1);
}

TEST(QtTimers, PanelHidesItselfOnRealTimers) {
    test::qt_app();
    auto cfg = std::make_shared<Config>();
    cfg->auto_fecha = 1000;
    PanelContext ctx;
    ctx.snapshot = [cfg] { return cfg; };
    ctx.screen_w = 1366;
    ctx.screen_h = 768;
    Panel panel(std::move(ctx));
    panel.mostrar(test::entry({}));
    // The slide has to reach its resting place first; the hide is awaited separately, with its own
    // 5 s.
    ASSERT_TRUE(wait_with_events([&] { return panel.root()->x() == panel.geometry().x_final; }));
    ASSERT_TRUE(wait_with_events([&] { return !panel.root()->isVisible(); }));
    EXPECT_FALSE(test::any_timer(panel));
}

TEST(QtTimers, BarFollowsItsHolder) {
    test::qt_app();
    test::FakeTimers fake;
    PanelContext ctx;
    ctx.timers = &fake;
    ctx.screen_w = 1920;
    ctx.screen_h = 1080;
    Panel panel(std::move(ctx));
    panel.root()->show();
    test::PanelTestAccess::bar(panel, 0.5);
    EXPECT_EQ(panel.frames().barholder->bar()->geometry(), QRect(0, 0, 6, 378));
    panel.root()->resize(panel.geometry().W, 401);
    QApplication::processEvents();
    EXPECT_EQ(panel.frames().barholder->geometry(), QRect(panel.geometry().W - 6, 0, 6, 401));
    EXPECT_EQ(panel.frames().barholder->bar()->geometry(), QRect(0, 0, 6, 200));
}

}  // namespace
}  // namespace brivatag
