// The foreground window, focusing and the synthesiser, against xterms on private X servers, with
// and without a window manager.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/x_session.h"

namespace brivatag {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The first window id that xdotool printed (decimal), or 0.
WindowHandle primeira_janela(const std::string& saida) {
    return static_cast<WindowHandle>(std::strtoull(saida.c_str(), nullptr, 10));
}

std::string ler(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(Platform, WithoutADisplayNothingWorksAndNothingBreaks) {
    const char* antes = std::getenv("DISPLAY");
    std::string guardado = antes ? antes : "";
    unsetenv("DISPLAY");
    std::string erro;
    EXPECT_FALSE(instalar_hook([](const KeyEvent&) {}, &erro));
    EXPECT_EQ(erro, "cannot open the X display");
    EXPECT_EQ(janela_em_primeiro_plano(), 0u);
    _focar_janela(12345);
    EXPECT_FALSE(digitar_texto("123"));
    EXPECT_FALSE(pressionar_tecla("enter"));
    if (antes) setenv("DISPLAY", guardado.c_str(), 1);
}

// Gives `janela` the focus as a user would, again and again while the window is still being
// mapped or taken over by the manager; true once the server reports it focused (or active).
bool dar_foco(XSession& x, bool com_gerenciador, WindowHandle janela) {
    std::vector<std::string> perguntar{"xdotool", "getwindowfocus", "-f"};
    if (com_gerenciador) perguntar = {"xdotool", "getactivewindow"};
    return wait_until(
        [&] {
            x.run({"xdotool", com_gerenciador ? "windowactivate" : "windowfocus",
                   std::to_string(janela)});
            return primeira_janela(x.run(perguntar)) == janela;
        },
        20s);
}

// Without a window manager the foreground is the focus window; with one it is the window the
// manager made active. Either way there is none at the start.
class Foreground : public ::testing::TestWithParam<bool> {};

TEST_P(Foreground, IsWhatTheServerSays) {
    const bool com_gerenciador = GetParam();
    XSession x(com_gerenciador);
    ASSERT_TRUE(x.ok());
    EXPECT_EQ(janela_em_primeiro_plano(), 0u);
    ChildProcess xterm = x.spawn({"xterm"});
    WindowHandle janela =
        primeira_janela(x.run({"xdotool", "search", "--sync", "--class", "xterm"}));
    ASSERT_NE(janela, 0u);
    ASSERT_TRUE(dar_foco(x, com_gerenciador, janela));
    EXPECT_TRUE(wait_until([&] { return janela_em_primeiro_plano() == janela; }, 10s))
        << janela_em_primeiro_plano() << " vs " << janela;
}

std::string nome_do_caso(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "WithOpenbox" : "WithoutWindowManager";
}

INSTANTIATE_TEST_SUITE_P(Platform, Foreground, ::testing::Values(false, true), nome_do_caso);

// Two xterms each write what they receive to a file; focus sits on the first, and the line is
// meant for the second. "ç" is not on the server's default keymap, so it goes through a spare
// keycode that must be cleared again afterwards.
class FocusAndType : public ::testing::TestWithParam<bool> {};

TEST_P(FocusAndType, TheLineReachesTheFocusedWindowAndTheKeymapIsRestored) {
    const bool com_gerenciador = GetParam();
    XSession x(com_gerenciador);
    ASSERT_TRUE(x.ok());
    fs::path dir = fs::temp_directory_path() /
                   ("brivatag-focus-" + std::to_string(getpid()) + x.display().substr(1));
    fs::create_directories(dir);
    auto abrir = [&](const std::string& titulo, const fs::path& arquivo) {
        return x.spawn({"xterm", "-u8", "-T", titulo, "-e", "sh", "-c",
                        "exec cat > '" + arquivo.string() + "'"},
                       {{"LC_ALL", "C.UTF-8"}});
    };
    auto janela = [&](const std::string& titulo) {
        return primeira_janela(
            x.run({"xdotool", "search", "--sync", "--name", "^" + titulo + "$"}));
    };
    ChildProcess a = abrir("brivatag-a", dir / "a.txt");
    ChildProcess b = abrir("brivatag-b", dir / "b.txt");
    WindowHandle wa = janela("brivatag-a"), wb = janela("brivatag-b");
    ASSERT_NE(wa, 0u);
    ASSERT_NE(wb, 0u);
    ASSERT_TRUE(dar_foco(x, com_gerenciador, wa));
    ASSERT_TRUE(wait_until([&] { return janela_em_primeiro_plano() == wa; }, 10s));
    const std::string mapa_antes = x.run({"xkbcomp", "-xkb", x.display(), "-"});
    ASSERT_FALSE(mapa_antes.empty());

    // A handle that names no window is shrugged off, as is none at all.
    _focar_janela(0);
    _focar_janela(0x7ffffff0);
    _focar_janela(wb);
    EXPECT_TRUE(wait_until([&] { return janela_em_primeiro_plano() == wb; }, 5s));
    ASSERT_TRUE(digitar_texto("Ab9ç-x y."));
    ASSERT_TRUE(pressionar_tecla("enter"));

    const std::string linha = "Ab9ç-x y.\n";
    EXPECT_TRUE(wait_until([&] { return ler(dir / "b.txt") == linha; }, 10s));
    EXPECT_EQ(ler(dir / "b.txt"), linha);
    EXPECT_EQ(ler(dir / "a.txt"), "");
    EXPECT_EQ(x.run({"xkbcomp", "-xkb", x.display(), "-"}), mapa_antes);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Platform, FocusAndType, ::testing::Values(false, true), nome_do_caso);

TEST(Synthesiser, RefusesWhatItCannotType) {
    XSession x(false);
    ASSERT_TRUE(x.ok());
    EXPECT_FALSE(digitar_texto("ab\xC3"));
    EXPECT_FALSE(pressionar_tecla("no-such-key"));
}

}  // namespace
}  // namespace brivatag
