// Focusing and typing for real: another window has the foreground, `_focar_janela` brings the
// target forward, and the synthesiser's code and Enter land in the target's edit box.

#include <gtest/gtest.h>

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/win32/win32_interno.h"

namespace brivatag {
namespace {

using namespace std::chrono_literals;

bool esperar_ate(const std::function<bool()>& condicao, std::chrono::milliseconds prazo = 10s) {
    const auto fim = std::chrono::steady_clock::now() + prazo;
    while (!condicao()) {
        if (std::chrono::steady_clock::now() > fim) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A window like a POS program's: a top-level window with a multi-line edit box that gets the
// keyboard focus whenever the window does. It runs on a thread of its own with its own loop.
class Janela {
  public:
    explicit Janela(const wchar_t* titulo) {
        std::promise<void> pronta;
        auto criada = pronta.get_future();
        thread_ = std::thread([this, titulo, &pronta] { rodar(titulo, pronta); });
        criada.wait();
    }
    ~Janela() {
        if (janela) PostMessageW(janela, WM_CLOSE, 0, 0);
        thread_.join();
    }

    std::wstring texto() const {
        wchar_t buf[256] = {};
        DWORD_PTR n = 0;
        SendMessageTimeoutW(edit, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buf), SMTO_BLOCK, 2000,
                            &n);
        return buf;
    }

    HWND janela = nullptr;
    HWND edit = nullptr;

  private:
    static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
        if (msg == WM_CREATE) {
            // The edit box exists before the window is first activated, so it gets the focus.
            CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN,
                            0, 0, 280, 150, h, nullptr, GetModuleHandleW(nullptr), nullptr);
            return 0;
        }
        if (msg == WM_SETFOCUS) {
            if (HWND filho = GetWindow(h, GW_CHILD)) SetFocus(filho);
            return 0;
        }
        if (msg == WM_DESTROY) {
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(h, msg, w, l);
    }

    void rodar(const wchar_t* titulo, std::promise<void>& pronta) {
        static const ATOM classe = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"BrivatagTesteCaixa";
            return RegisterClassW(&wc);
        }();
        janela = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(classe)),
                                 titulo, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        edit = GetWindow(janela, GW_CHILD);
        pronta.set_value();
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    std::thread thread_;
};

WindowHandle handle(HWND h) {
    return reinterpret_cast<WindowHandle>(h);
}

TEST(FocoReal, CodeTypedAfterFocusingLandsInTheTarget) {
    Janela alvo(L"caixa");
    Janela outra(L"outra");
    ASSERT_TRUE(alvo.janela && alvo.edit && outra.janela && outra.edit);

    // The other window takes the foreground, the way a user's click would.
    _focar_janela(handle(outra.janela));
    ASSERT_TRUE(esperar_ate([&] { return GetForegroundWindow() == outra.janela; }));

    _focar_janela(handle(alvo.janela));
    ASSERT_TRUE(esperar_ate([&] { return janela_em_primeiro_plano() == handle(alvo.janela); }));
    ASSERT_TRUE(digitar_texto("789123"));
    ASSERT_TRUE(pressionar_tecla("enter"));
    EXPECT_TRUE(esperar_ate([&] { return alvo.texto() == L"789123\r\n"; }))
        << "edit box holds \"" << win32::para_utf8(alvo.texto()) << '"';
    EXPECT_EQ(outra.texto(), L"");
}

TEST(FocoReal, NonAsciiTextArrivesUnchanged) {
    Janela alvo(L"caixa");
    _focar_janela(handle(alvo.janela));
    ASSERT_TRUE(esperar_ate([&] { return janela_em_primeiro_plano() == handle(alvo.janela); }));
    ASSERT_TRUE(digitar_texto("a\xC3\xA7\xC3\xA3o 1.5"));  // "ação 1.5"
    EXPECT_TRUE(esperar_ate([&] { return alvo.texto() == L"a\u00e7\u00e3o 1.5"; }))
        << "edit box holds \"" << win32::para_utf8(alvo.texto()) << '"';
}

TEST(Sintetizador, RefusesWhatItCannotType) {
    EXPECT_FALSE(digitar_texto("\xC3"));  // broken UTF-8
    EXPECT_FALSE(pressionar_tecla("f13"));
    EXPECT_TRUE(digitar_texto(""));
}

}  // namespace
}  // namespace brivatag
