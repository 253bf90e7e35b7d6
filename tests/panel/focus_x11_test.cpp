// Under a private X server, with openbox or without a window manager (BRIVATAG_COM_WM=1 picks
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
using teste::entrada;
using teste::txt;

// Waits while the toolkit goes on handling its events.
bool esperar(const std::function<bool()>& pred, std::chrono::milliseconds prazo = 10s) {
    return wait_until(
        [&] {
            QApplication::processEvents();
            return pred();
        },
        prazo);
}

// Lets events run for a while: for checks that something did NOT happen.
void deixar_correr(std::chrono::milliseconds quanto) {
    esperar([] { return false; }, quanto);
}

std::string linha(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

TEST(FocoX11, PanelNeverTakesTheFocus) {
    const bool com_wm = std::getenv("BRIVATAG_COM_WM") != nullptr;
    SCOPED_TRACE(com_wm ? "openbox" : "no window manager");
    XSession x(com_wm, 1920, 1080);
    ASSERT_TRUE(x.ok());
    ChildProcess xterm = x.spawn({"xterm", "-T", "caixa"});
    x.run({"xdotool", "search", "--sync", "--name", "caixa",
           com_wm ? "windowactivate" : "windowfocus", "--sync"});
    auto foco = [&] { return linha(x.run({"xdotool", "getwindowfocus", "-f"})); };
    auto ativa = [&] { return com_wm ? linha(x.run({"xdotool", "getactivewindow"})) : ""; };
    const std::string foco_antes = foco(), ativa_antes = ativa();
    ASSERT_FALSE(foco_antes.empty());

    setenv("QT_QPA_PLATFORM", "xcb", 1);  // after XSession has set DISPLAY
    teste::qt_app();
    auto cfg = std::make_shared<Config>();
    cfg->auto_fecha = 120000;  // no auto-close in the middle of the checks
    std::vector<std::string> adicionados;
    PanelContext ctx;
    ctx.snapshot = [cfg] { return cfg; };
    ctx.adicionar = [&](const std::string& c) { adicionados.push_back(c); };
    Panel panel(std::move(ctx));
    ASSERT_EQ(panel.sw, 1920);

    auto visivel = [&] {
        return !x.run({"xdotool", "search", "--onlyvisible", "--name", "^Brivatag$"}).empty();
    };
    auto clicar = [&](QWidget* w) {
        const QPoint p = w->mapToGlobal(w->rect().center());
        x.run({"xdotool", "mousemove", std::to_string(p.x()), std::to_string(p.y()), "click", "1"});
    };

    panel.mostrar(entrada({{"nome", txt("Leite Integral 1L")}, {"codadd", txt("7891000055120")}}));
    ASSERT_TRUE(esperar([&] { return panel.root()->x() == panel.x_final && visivel(); }));
    deixar_correr(300ms);
    EXPECT_EQ(foco(), foco_antes);
    EXPECT_EQ(ativa(), ativa_antes);

    // The add button gets its press; the focus stays with the xterm.
    QWidget* botao = panel.corpo->findChild<QWidget*>("adicionar");
    ASSERT_NE(botao, nullptr);
    clicar(botao);
    ASSERT_TRUE(esperar([&] { return !adicionados.empty(); }));
    deixar_correr(300ms);
    EXPECT_EQ(adicionados, std::vector<std::string>{"7891000055120"});
    EXPECT_TRUE(panel.root()->isVisible());
    EXPECT_EQ(foco(), foco_antes);
    EXPECT_EQ(ativa(), ativa_antes);

    // A click elsewhere hides the panel, and the focus is still where it was.
    clicar(panel.corpo->findChild<QWidget*>("nome"));
    ASSERT_TRUE(esperar([&] { return !panel.root()->isVisible(); }));
    ASSERT_TRUE(esperar([&] { return !visivel(); }));
    deixar_correr(300ms);
    EXPECT_EQ(foco(), foco_antes);
    EXPECT_EQ(ativa(), ativa_antes);
    EXPECT_EQ(adicionados.size(), 1u);
}

}  // namespace
}  // namespace brivatag
