// Showing and hiding, the slide-in, the countdown bar, the tone and the demo, on timers moved by
// hand.

#include <gtest/gtest.h>

#include <QLabel>
#include <QWindow>
#include <atomic>

#include "tests/panel/panel_support.h"

namespace brivatag {
namespace {

using test::entry;
using test::PanelTestAccess;
using test::txt;

class Animation : public ::testing::Test {
  protected:
    // A panel whose screen is `screen` as it is at each show.
    void create_on_changing_screen() {
        create(0, 0);
        panel.reset();
        PanelContext ctx;
        ctx.snapshot = [this] { return std::atomic_load(&cfg); };
        ctx.timers = &timers;
        ctx.has_sound = true;
        ctx.beep = [this] { ++tones; };
        ctx.screen = [this] { return screen; };
        panel = std::make_unique<Panel>(std::move(ctx));
    }
    void create(int sw, int sh, int auto_fecha = 6000, int x0 = 0, int y0 = 0) {
        test::qt_app();
        set_config(auto_fecha);
        PanelContext ctx;
        ctx.snapshot = [this] { return std::atomic_load(&cfg); };
        ctx.timers = &timers;
        ctx.has_sound = true;
        ctx.beep = [this] { ++tones; };
        ctx.screen_w = sw;
        ctx.screen_h = sh;
        ctx.screen_x = x0;
        ctx.screen_y = y0;
        panel = std::make_unique<Panel>(std::move(ctx));
    }
    void set_config(int auto_fecha, bool som = true, Catalogue produtos = {}) {
        auto c = std::make_shared<Config>();
        c->auto_fecha = auto_fecha;
        c->som = som;
        c->produtos = std::move(produtos);
        std::atomic_store(&cfg, ConfigPtr(c));
    }
    // Left edges of the window after each slide move, the show's own move first.
    std::vector<int> slide() {
        std::vector<int> xs{panel->root()->x()};
        while (panel->timer_ids()._anim_id) {
            const int before = panel->root()->x();
            timers.advance(10);
            if (panel->root()->x() != before) xs.push_back(panel->root()->x());
        }
        return xs;
    }
    int bar_height() const { return panel->frames().barholder->bar()->height(); }

    test::FakeTimers timers;
    std::optional<QRect> screen;
    ConfigPtr cfg;
    int tones = 0;
    // Declared last so that it is destroyed first: its context points at timers and its callbacks
    // use cfg and tones.
    std::unique_ptr<Panel> panel;
};

TEST_F(Animation, StartsHiddenBeyondTheRightEdge) {
    create(1920, 1080);
    EXPECT_FALSE(panel->root()->isVisible());
    EXPECT_EQ(panel->root()->windowTitle(), "Brivatag");
    EXPECT_EQ(panel->root()->geometry(), QRect(1920, 162, 384, 756));
    EXPECT_EQ(panel->frames().barholder->bar()->geometry(), QRect(0, 0, 6, 756));
    const Qt::WindowFlags f = panel->root()->windowFlags();
    EXPECT_TRUE(f & Qt::FramelessWindowHint);
    EXPECT_TRUE(f & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(f & Qt::WindowDoesNotAcceptFocus);
    // Out of the window manager's stacking, which puts a focused fullscreen POS above it.
    EXPECT_TRUE(f & Qt::BypassWindowManagerHint);
    EXPECT_TRUE(panel->root()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(test::any_timer(*panel));
}

TEST_F(Animation, SlideWorkedExamples) {
    struct Case {
        int sw, sh, x0, y0;
        std::vector<int> xs;
        int y;
    };
    // Each slide is fourteen equal moves and a shorter last one that stops exactly at x_final.
    // From 1920 to 1513 is 407 pixels: 14 x 29 = 406, then 1. From 1366 to 1050 is 316 pixels: 14
    // x 22 = 308, then 8.
    const Case cases[] = {
        {1920,
         1080,
         0,
         0,
         {1920, 1891, 1862, 1833, 1804, 1775, 1746, 1717, 1688, 1659, 1630, 1601, 1572, 1543, 1514,
          1513},
         162},
        {1366,
         768,
         0,
         0,
         {1366, 1344, 1322, 1300, 1278, 1256, 1234, 1212, 1190, 1168, 1146, 1124, 1102, 1080, 1058,
          1050},
         115},
        // The primary screen right of another one and lower: the same slide, moved by its origin.
        {1366,
         768,
         1920,
         312,
         {3286, 3264, 3242, 3220, 3198, 3176, 3154, 3132, 3110, 3088, 3066, 3044, 3022, 3000, 2978,
          2970},
         427},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sw) + "+" + std::to_string(c.x0));
        create(c.sw, c.sh, 6000, c.x0, c.y0);
        // The first move is part of the show itself; capture the place before it too.
        std::vector<int> xs;
        // The clock runs on from case to case, so only the difference from this reading means
        // anything.
        const long t0 = timers.now();
        panel->mostrar(entry({{"nome", txt("A")}}));
        xs.push_back(panel->geometry().x_out);
        for (int x : slide()) xs.push_back(x);
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(panel->root()->pos(), QPoint(panel->geometry().x_final, c.y));
        EXPECT_EQ(panel->timer_ids()._anim_id, 0u);
        // Sixteen places are fifteen moves; the first takes no time, so the other fourteen, 10 ms
        // apart, end at 140 ms. The last move also ends the chain, with no empty tick after it.
        EXPECT_EQ(timers.now() - t0, 10 * static_cast<long>(c.xs.size() - 2));
        // Assigning a new panel would destroy the old one only after the new one was built;
        // dropping it here keeps two from existing at once.
        panel.reset();
    }
}

// Each show places the card on the screen as it is then; with no screen on, a show shows
// nothing (and takes down a card still up), and the next show after a screen comes works.
TEST_F(Animation, EachShowTakesTheScreenAsItIsThen) {
    screen = QRect(0, 0, 1920, 1080);
    create_on_changing_screen();
    const Produto prod = entry({{"nome", txt("A")}});
    const auto show_and_rest = [&] {
        panel->mostrar(prod);
        slide();
        return panel->root()->geometry();
    };
    EXPECT_EQ(show_and_rest(), QRect(1513, 162, 384, 756));
    screen = QRect(0, 0, 1366, 768);
    EXPECT_EQ(show_and_rest(), QRect(1050, 115, 300, 537));
    EXPECT_EQ(panel->geometry().W, 300);  // the card's measures follow: they come from W and H

    screen.reset();
    const int tones_before = tones;
    panel->mostrar(prod);
    EXPECT_FALSE(panel->root()->isVisible());
    EXPECT_FALSE(test::any_timer(*panel));
    EXPECT_EQ(tones, tones_before);

    screen = QRect(1920, 0, 1920, 1080);
    EXPECT_EQ(show_and_rest(), QRect(3433, 162, 384, 756));
    EXPECT_TRUE(panel->root()->isVisible());
}

// What of the window lies beyond its screen's right edge is cut away at every move of the slide,
// so that a monitor beside the screen never shows it; at rest nothing is cut.
TEST_F(Animation, TheSlideIsCutAtTheScreensRightEdge) {
    create(1920, 1080, 6000, 1920, 0);
    panel->mostrar(entry({{"nome", txt("A")}}));
    while (true) {
        const int x = panel->root()->x();
        SCOPED_TRACE(x);
        if (x + 384 <= 3840) {
            EXPECT_TRUE(panel->root()->windowHandle()->mask().isEmpty());
        } else {
            EXPECT_EQ(panel->root()->windowHandle()->mask(), QRegion(0, 0, 3840 - x, 756));
        }
        if (x == panel->geometry().x_final) break;
        ASSERT_TRUE(panel->timer_ids()._anim_id);
        timers.advance(10);
    }
    // Wholly beyond the edge, as at a show before its first move: nothing of it is drawn.
    PanelTestAccess::clip(*panel, 3840);
    EXPECT_TRUE(panel->root()->windowHandle()->mask().intersected(QRect(0, 0, 384, 756)).isEmpty());
    EXPECT_FALSE(panel->root()->windowHandle()->mask().isEmpty());
}

TEST_F(Animation, CountdownStepCounts) {
    struct Case {
        int auto_fecha, steps;
    };
    for (const Case c : {Case{6000, 150}, Case{1000, 25}, Case{3000, 76}, Case{120000, 3001}}) {
        SCOPED_TRACE(c.auto_fecha);
        create(1920, 1080, c.auto_fecha);
        PanelTestAccess::bar(*panel, 1.0);
        EXPECT_EQ(bar_height(), panel->geometry().H);
        int steps = 0;
        while (panel->timer_ids()._bar_id) {
            ASSERT_TRUE(timers.fire_next());
            ++steps;
            // Attached at the top, full width, frac of the holder's height.
            EXPECT_EQ(
                panel->frames().barholder->bar()->geometry(),
                QRect(0, 0, 6, static_cast<int>(panel->bar_fraction() * panel->geometry().H)));
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(panel->bar_fraction(), 0.0);
        EXPECT_EQ(bar_height(), 0);
        panel.reset();
    }
}

TEST_F(Animation, ShowArmsAutoCloseAndHides) {
    create(1920, 1080);
    panel->mostrar(entry({{"nome", txt("A")}}));
    EXPECT_TRUE(panel->root()->isVisible());
    EXPECT_EQ(tones, 1);
    EXPECT_NE(panel->timer_ids()._fechar_id, 0u);
    timers.advance(5999);
    EXPECT_TRUE(panel->root()->isVisible());
    timers.advance(1);
    EXPECT_FALSE(panel->root()->isVisible());
    EXPECT_FALSE(test::any_timer(*panel));
    EXPECT_EQ(timers.count_pending(), 0u);
}

TEST_F(Animation, ShowDuringShowStartsAfresh) {
    create(1920, 1080);
    panel->mostrar(entry({{"nome", txt("primeiro")}}));
    timers.advance(3000);
    EXPECT_EQ(panel->root()->x(), panel->geometry().x_final);
    const double frac_before = panel->bar_fraction();
    // 3000 ms is 75 steps of 1/150, so about half the bar is left.
    EXPECT_LT(frac_before, 0.6);
    panel->mostrar(entry({{"nome", txt("segundo")}}));
    EXPECT_EQ(tones, 2);
    EXPECT_EQ(panel->root()->x(), 1891);  // back at the edge, first move taken
    EXPECT_EQ(panel->bar_fraction(), 1.0);
    EXPECT_EQ(panel->frames().corpo->findChildren<QLabel*>("name").size(), 1);
    EXPECT_EQ(panel->frames().corpo->findChild<QLabel*>("name")->text(), "segundo");
    // One pending timer per chain plus the auto-close, armed with the whole time again.
    EXPECT_EQ(timers.count_pending(), 3u);
    // The first show's auto-close would have fallen due 3000 ms into this wait, so a panel still
    // visible shows that it was cancelled.
    timers.advance(5999);
    EXPECT_TRUE(panel->root()->isVisible());
    timers.advance(1);
    EXPECT_FALSE(panel->root()->isVisible());
}

TEST_F(Animation, HideDuringSlideStopsIt) {
    create(1920, 1080);
    panel->mostrar(entry({}));
    timers.advance(30);
    const int x = panel->root()->x();
    // After 30 ms four moves are done, the show's own and three timed ones: 1920 - 4 x 29 = 1804,
    // well short of 1513.
    EXPECT_GT(x, panel->geometry().x_final);
    panel->esconder();
    EXPECT_FALSE(panel->root()->isVisible());
    EXPECT_EQ(timers.count_pending(), 0u);
    timers.advance(1000);
    EXPECT_EQ(panel->root()->x(), x);
    panel->mostrar(entry({}));
    EXPECT_EQ(panel->root()->x(), 1891);
}

TEST_F(Animation, HideOnHiddenPanelChangesNothing) {
    create(1920, 1080);
    panel->esconder();
    EXPECT_FALSE(panel->root()->isVisible());
    EXPECT_EQ(panel->root()->pos(), QPoint(1920, 162));
    EXPECT_FALSE(test::any_timer(*panel));
}

TEST_F(Animation, SettingsChangeDuringShow) {
    create(1920, 1080, 6000);
    panel->mostrar(entry({}));
    timers.advance(40);  // one bar step at 6000: 1 - 1/150
    EXPECT_DOUBLE_EQ(panel->bar_fraction(), 1.0 - 40.0 / 6000);
    // Each step works out the next step's fraction when it arms the timer, so a new auto_fecha
    // shows one step late.
    set_config(1000);
    timers.advance(40);  // this value was worked out by the step before the change
    EXPECT_DOUBLE_EQ(panel->bar_fraction(), 1.0 - 40.0 / 6000 - 40.0 / 6000);
    timers.advance(40);  // the first one worked out with 1000 ms
    EXPECT_DOUBLE_EQ(panel->bar_fraction(), 1.0 - 2 * 40.0 / 6000 - 0.04);
    // About 0.947 is left and each step now takes 0.04, so 24 steps, or 960 ms, empty the bar
    // within this wait.
    timers.advance(1000);
    EXPECT_EQ(panel->bar_fraction(), 0.0);
    // The auto-close keeps the time it was armed with.
    EXPECT_TRUE(panel->root()->isVisible());
    // 1120 ms have passed since the show: three steps of 40 and the 1000 above.
    timers.advance(6000 - 1120 - 1);
    EXPECT_TRUE(panel->root()->isVisible());
    timers.advance(1);
    EXPECT_FALSE(panel->root()->isVisible());
}

TEST_F(Animation, ToneOnlyWithSoundAndSom) {
    create(1920, 1080);
    set_config(6000, false);
    panel->mostrar(entry({}));
    EXPECT_EQ(tones, 0);
    set_config(6000, true);
    panel->mostrar(entry({}));
    panel->mostrar(entry({}));
    EXPECT_EQ(tones, 2);  // each show its own tone
}

TEST_F(Animation, DemoShowsSampleThenDestroysWindow) {
    create(1920, 1080);
    // A QPointer turns null when its widget is deleted, so the test can watch the window's end
    // without touching freed memory.
    QPointer<QWidget> window = panel->root();
    panel->_demo();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(panel->frames().corpo->findChild<QLabel*>("name")->text(), "PRODUTO EXEMPLO");
    EXPECT_EQ(panel->frames().corpo->findChild<QLabel*>("price")->text(), "+R$ 0,00");
    EXPECT_EQ(panel->frames().corpo->findChild<QLabel*>("code")->text(), "Cod. 0000000000000");
    EXPECT_EQ(panel->frames().corpo->findChild<QLabel*>("message_text")->text(),
              "Esta e a barra BrivaTag de exemplo.");
    EXPECT_EQ(panel->frames().corpo->findChild<QWidget*>("add_button"), nullptr);
    EXPECT_EQ(panel->frames().corpo->findChild<QWidget*>("photo"), nullptr);
    // A hide and another show do not postpone the end.
    timers.advance(1000);
    panel->esconder();
    panel->mostrar(entry({{"nome", txt("outro")}}));
    // The demo ends 1500 ms after the auto_fecha time, here at 7500 ms counted from _demo. The
    // second show, made at 1000 ms, closes itself at 7000 ms, before that end.
    timers.advance(7499 - 1000);
    EXPECT_FALSE(window.isNull());
    timers.advance(1);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(panel->root(), nullptr);
    EXPECT_EQ(timers.count_pending(), 0u);
    panel->mostrar(entry({}));  // after the end: nothing to show, nothing breaks
    panel->esconder();
}

TEST_F(Animation, DemoShowsFirstCatalogued) {
    create(1920, 1080);
    Catalogue c;
    // The code inserted first is the larger of the two, so finding "Leite" proves that insertion
    // order decides, not sorting by code.
    c.insert("7891000100103", entry({{"nome", txt("Leite")}, {"codadd", txt("123")}}));
    c.insert("7891000055120", entry({{"nome", txt("Cafe")}}));
    set_config(2000, true, c);
    QPointer<QWidget> window = panel->root();
    panel->_demo();
    EXPECT_EQ(panel->frames().corpo->findChild<QLabel*>("name")->text(), "Leite");
    EXPECT_NE(panel->frames().corpo->findChild<QWidget*>("add_button"), nullptr);
    // With auto_fecha at 2000 the end comes at 2000 + 1500 = 3500 ms.
    timers.advance(3499);
    EXPECT_FALSE(window.isNull());
    timers.advance(1);
    EXPECT_TRUE(window.isNull());
}

}  // namespace
}  // namespace brivatag
