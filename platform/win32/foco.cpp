// The foreground window and bringing another program's window forward.

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include "platform/win32/win32_interno.h"

namespace brivatag {
namespace win32 {
namespace {

HWND hwnd(WindowHandle janela) {
    return reinterpret_cast<HWND>(janela);
}
WindowHandle handle(HWND janela) {
    return reinterpret_cast<WindowHandle>(janela);
}

}  // namespace

ChamadasFoco chamadas_reais() {
    return {
        [] { return handle(::GetForegroundWindow()); },
        [](WindowHandle j) -> std::uint32_t {
            return ::GetWindowThreadProcessId(hwnd(j), nullptr);
        },
        []() -> std::uint32_t { return ::GetCurrentThreadId(); },
        [](std::uint32_t de, std::uint32_t para, int anexar) -> int {
            return ::AttachThreadInput(de, para, anexar);
        },
        [](WindowHandle j, int comando) -> int { return ::ShowWindow(hwnd(j), comando); },
        [](WindowHandle j) -> int { return ::SetForegroundWindow(hwnd(j)); },
        [](WindowHandle j) { return handle(::SetFocus(hwnd(j))); },
    };
}

ChamadasFoco& chamadas_foco() {
    static ChamadasFoco tabela = chamadas_reais();
    return tabela;
}

}  // namespace win32

WindowHandle janela_em_primeiro_plano() {
    return win32::handle(GetForegroundWindow());
}

void _focar_janela(WindowHandle janela) {
    if (janela == 0) return;
    const win32::ChamadasFoco& w = win32::chamadas_foco();
    // Windows lets a thread move the foreground only while it shares input with the threads that
    // own the current foreground window and the target, hence the attaches around the three calls.
    // No result is looked at: each call is made whatever the ones before it returned.
    const WindowHandle frente = w.GetForegroundWindow();
    const std::uint32_t thread_frente = w.GetWindowThreadProcessId(frente);
    const std::uint32_t thread_janela = w.GetWindowThreadProcessId(janela);
    const std::uint32_t eu = w.GetCurrentThreadId();
    w.AttachThreadInput(eu, thread_frente, TRUE);
    w.AttachThreadInput(eu, thread_janela, TRUE);
    w.ShowWindow(janela, SW_RESTORE);
    w.SetForegroundWindow(janela);
    w.SetFocus(janela);
    // Detached in the order attached.
    w.AttachThreadInput(eu, thread_frente, FALSE);
    w.AttachThreadInput(eu, thread_janela, FALSE);
}

}  // namespace brivatag
