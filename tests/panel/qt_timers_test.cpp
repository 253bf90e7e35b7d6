#include <gtest/gtest.h>

#include <chrono>

#include "panel/qt_timers.h"
#include "tests/panel/panel_support.h"
#include "tests/support/child_process.h"

namespace brivatag {
namespace {

using namespace std::chrono_literals;

bool esperar(const std::function<bool()>& pred) {
    return wait_until(
        [&] {
            QApplication::processEvents();
            return pred();
        },
        5s);
}

TEST(QtTimers, FireOnceAndCancelOnlyWhatIsPending) {
    teste::qt_app();
    QtTimerSource t;
    std::vector<int> ordem;
    const auto a = t.agendar(30, [&] { ordem.push_back(1); });
    const auto b = t.agendar(10, [&] { ordem.push_back(2); });
    const auto c = t.agendar(20, [&] { ordem.push_back(3); });
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    t.cancelar(c);
    ASSERT_TRUE(esperar([&] { return ordem.size() == 2; }));
    EXPECT_EQ(ordem, (std::vector<int>{2, 1}));
    // Cancelling handles that have fired, or that never existed, does nothing.
    t.cancelar(a);
    t.cancelar(b);
    t.cancelar(9999);
    const auto d = t.agendar(0, [&] { ordem.push_back(4); });
    ASSERT_TRUE(esperar([&] { return ordem.size() == 3; }));
    t.cancelar(d);
    EXPECT_EQ(ordem.back(), 4);
}

TEST(QtTimers, CancellingItsOwnHandleWhileFiringIsHarmless) {
    teste::qt_app();
    QtTimerSource t;
    TimerSource::Handle h = 0;
    int vezes = 0, depois = 0;
    h = t.agendar(0, [&] {
        ++vezes;
        t.cancelar(h);  // as the auto-close does through esconder
        t.agendar(0, [&] { ++depois; });
    });
    ASSERT_TRUE(esperar([&] { return depois == 1; }));
    EXPECT_EQ(vezes, 1);
}

TEST(QtTimers, PanelHidesItselfOnRealTimers) {
    teste::qt_app();
    auto cfg = std::make_shared<Config>();
    cfg->auto_fecha = 1000;
    PanelContext ctx;
    ctx.snapshot = [cfg] { return cfg; };
    ctx.screen_w = 1366;
    ctx.screen_h = 768;
    Panel panel(std::move(ctx));
    panel.mostrar(teste::entrada({}));
    ASSERT_TRUE(esperar([&] { return panel.root()->x() == panel.x_final; }));
    ASSERT_TRUE(esperar([&] { return !panel.root()->isVisible(); }));
    EXPECT_EQ(panel._fechar_id + panel._bar_id + panel._anim_id, 0u);
}

TEST(QtTimers, BarFollowsItsHolder) {
    teste::qt_app();
    teste::FakeTimers fake;
    PanelContext ctx;
    ctx.timers = &fake;
    ctx.screen_w = 1920;
    ctx.screen_h = 1080;
    Panel panel(std::move(ctx));
    panel.root()->show();
    panel._anim_barra(0.5);
    EXPECT_EQ(panel.bar->geometry(), QRect(0, 0, 6, 378));
    panel.root()->resize(panel.W, 401);
    QApplication::processEvents();
    EXPECT_EQ(panel.barholder->geometry(), QRect(panel.W - 6, 0, 6, 401));
    EXPECT_EQ(panel.bar->geometry(), QRect(0, 0, 6, 200));
}

}  // namespace
}  // namespace brivatag
