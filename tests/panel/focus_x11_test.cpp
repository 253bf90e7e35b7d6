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
bool wait_with_events(const std::function<bool()>& pred, std::chrono::milliseconds deadline = 10s) {
    return wait_until(
        [&] {
            QApplication::processEvents();
            return pred();
        },
        deadline);
}

// Lets events run for a while: for checks that something did NOT happen.
void let_run(std::chrono::milliseconds duration) {
    wait_with_events([] { return false; }, duration);
}

std::string without_newline(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

TEST(FocusX11, PanelNeverTakesTheFocus) {
    const bool with_wm = std::getenv("BRIVATAG_WITH_WM") != nullptr;
    SCOPED_TRACE(with_wm ? "openbox" : "no window manager");
    XSession x(with_wm, 1920, 1080);
    ASSERT_TRUE(x.ok());
    ChildProcess xterm = x.spawn({"xterm", "-T", "point-of-sale"});
    std::string pos =
        without_newline(x.run({"xdotool", "search", "--sync", "--name", "point-of-sale"}));
    pos = pos.substr(0, pos.find('\n'));
    ASSERT_FALSE(pos.empty());
    x.run({"xdotool", with_wm ? "windowactivate" : "windowfocus", "--sync", pos});
    auto focus_window = [&] { return without_newline(x.run({"xdotool", "getwindowfocus", "-f"})); };
    auto active_window = [&] {
        return with_wm ? without_newline(x.run({"xdotool", "getactivewindow"})) : "";
    };
    // The window manager marks the xterm active first and hands it the focus a moment later:
    // what the checks compare with is the focus once the xterm has it.
    ASSERT_TRUE(wait_until([&] { return focus_window() == pos; }, 10s)) << focus_window();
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
    ASSERT_EQ(panel.geometry().sw, 1920);

    auto visible = [&] {
        return !x.run({"xdotool", "search", "--onlyvisible", "--name", "^Brivatag$"}).empty();
    };
    auto click_at = [&](QWidget* w) {
        const QPoint p = w->mapToGlobal(w->rect().center());
        x.run({"xdotool", "mousemove", std::to_string(p.x()), std::to_string(p.y()), "click", "1"});
    };

    panel.mostrar(entry({{"nome", txt("Leite Integral 1L")}, {"codadd", txt("7891000055120")}}));
    ASSERT_TRUE(wait_with_events(
        [&] { return panel.root()->x() == panel.geometry().x_final && visible(); }));
    let_run(300ms);
    EXPECT_EQ(focus_window(), focus_before);
    EXPECT_EQ(active_window(), active_before);

    // The add button gets its press; the focus stays with the xterm.
    QWidget* button = panel.frames().corpo->findChild<QWidget*>("add_button");
    ASSERT_NE(button, nullptr);
    click_at(button);
    ASSERT_TRUE(wait_with_events([&] { return !added.empty(); }));
    let_run(300ms);
    EXPECT_EQ(added, std::vector<std::string>{"7891000055120"});
    EXPECT_TRUE(panel.root()->isVisible());
    EXPECT_EQ(focus_window(), focus_before);
    EXPECT_EQ(active_window(), active_before);

    // A click elsewhere hides the panel, and the focus is still where it was.
    click_at(panel.frames().corpo->findChild<QWidget*>("name"));
    ASSERT_TRUE(wait_with_events([&] { return !panel.root()->isVisible(); }));
    ASSERT_TRUE(wait_with_events([&] { return !visible(); }));
    let_run(300ms);
    EXPECT_EQ(focus_window(), focus_before);
    EXPECT_EQ(active_window(), active_before);
    EXPECT_EQ(added.size(), 1u);
}

}  // namespace
}  // namespace brivatag
