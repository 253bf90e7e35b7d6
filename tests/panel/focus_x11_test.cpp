// Under a private X server, with openbox or without a window manager (BRIVATAG_WITH_WM=1 picks
// openbox; one display per process, since the toolkit connects once): an xterm that has the
// keyboard focus keeps it while the panel is shown and when the panel is clicked.

#include <gtest/gtest.h>

#include <QLabel>
#include <chrono>
#include <cstdlib>

#include "tests/panel/panel_support.h"
#include "tests/support/x_session.h"

namespace brivatag {
namespace {

using namespace std::chrono_literals;
using test::entry;
using test::txt;

// Waits while the toolkit goes on handling its events.
bool wait_for_it(const std::function<bool()>& pred, std::chrono::milliseconds deadline = 10s) {
    return wait_until(
        [&] {
            QApplication::processEvents();
            return pred();
        },
        deadline);
}

// Lets events run for a while: for checks that something did NOT happen.
void let_run(std::chrono::milliseconds how_much) {
    wait_for_it([] { return false; }, how_much);
}

std::string row(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

TEST(FocusX11, PanelNeverTakesTheFocus) {
    const bool com_wm = std::getenv("BRIVATAG_WITH_WM") != nullptr;
    SCOPED_TRACE(com_wm ? "openbox" : "no window manager");
    XSession x(com_wm, 1920, 1080);
    ASSERT_TRUE(x.ok());
    ChildProcess xterm = x.spawn({"xterm", "-T", "caixa"});
    std::string caixa = row(x.run({"xdotool", "search", "--sync", "--name", "caixa"}));
    caixa = caixa.substr(0, caixa.find('\n'));
    ASSERT_FALSE(caixa.empty());
    x.run({"xdotool", com_wm ? "windowactivate" : "windowfocus", "--sync", caixa});
    auto focus_window = [&] { return row(x.run({"xdotool", "getwindowfocus", "-f"})); };
    auto active_window = [&] { return com_wm ? row(x.run({"xdotool", "getactivewindow"})) : ""; };
    // The window manager marks the xterm active first and hands it the focus a moment later:
    // what the checks compare with is the focus once the xterm has it.
    ASSERT_TRUE(wait_until([&] { return focus_window() == caixa; }, 10s)) << focus_window();
    const std::string focus_before = focus_window(), active_before = active_window();

    setenv("QT_QPA_PLATFORM", "xcb", 1);  // after XSession has set DISPLAY
    test::qt_app();
    auto cfg = std::make_shared<Config>();
    cfg->auto_fecha = 120000;  // no auto-close in the middle of the checks
    std::vector<std::string> added;
    PanelContext ctx;
    ctx.snapshot = [cfg] { return cfg; };
    ctx.add = [&](const std::string& c) { added.push_back(c); };
    Panel panel(std::move(ctx));
    ASSERT_EQ(panel.sw, 1920);

    auto visible = [&] {
        return !x.run({"xdotool", "search", "--onlyvisible", "--name", "^Brivatag$"}).empty();
    };
    auto click_at = [&](QWidget* w) {
        const QPoint p = w->mapToGlobal(w->rect().center());
        x.run({"xdotool", "mousemove", std::to_string(p.x()), std::to_string(p.y()), "click", "1"});
    };

    panel.mostrar(entry({{"nome", txt("Leite Integral 1L")}, {"codadd", txt("7891000055120")}}));
    ASSERT_TRUE(wait_for_it([&] { return panel.root()->x() == panel.x_final && visible(); }));
    let_run(300ms);
    EXPECT_EQ(focus_window(), focus_before);
    EXPECT_EQ(active_window(), active_before);

    // The add button gets its press; the focus stays with the xterm.
    QWidget* button = panel.corpo->findChild<QWidget*>("add_button");
    ASSERT_NE(button, nullptr);
    click_at(button);
    ASSERT_TRUE(wait_for_it([&] { return !added.empty(); }));
    let_run(300ms);
    EXPECT_EQ(added, std::vector<std::string>{"7891000055120"});
    EXPECT_TRUE(panel.root()->isVisible());
    EXPECT_EQ(focus_window(), focus_before);
    EXPECT_EQ(active_window(), active_before);

    // A click elsewhere hides the panel, and the focus is still where it was.
    click_at(panel.corpo->findChild<QWidget*>("nome"));
    ASSERT_TRUE(wait_for_it([&] { return !panel.root()->isVisible(); }));
    ASSERT_TRUE(wait_for_it([&] { return !visible(); }));
    let_run(300ms);
    EXPECT_EQ(focus_window(), focus_before);
    EXPECT_EQ(active_window(), active_before);
    EXPECT_EQ(added.size(), 1u);
}

}  // namespace
}  // namespace brivatag
