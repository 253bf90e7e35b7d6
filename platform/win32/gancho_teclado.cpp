// The low-level keyboard hook: its own thread and message loop, a callback that only names the
// event and hands it on, and a watchdog that reinstalls the hook when Windows has dropped it.

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <atomic>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/win32/win32_interno.h"

namespace brivatag {
namespace win32 {

bool hook_esta_surdo(std::uint32_t ultima_entrada, std::uint32_t ultimo_evento,
                     std::uint32_t ultima_instalacao, std::uint32_t agora) {
    // The hook is known to be alive at its last event or its last install, whichever is later.
    const auto depois = [](std::uint32_t a, std::uint32_t b) {
        return static_cast<std::int32_t>(a - b) > 0;
    };
    const std::uint32_t vivo =
        depois(ultimo_evento, ultima_instalacao) ? ultimo_evento : ultima_instalacao;
    if (!depois(ultima_entrada, vivo + SURDEZ_MS)) return false;
    return agora - ultima_instalacao >= REINSTALAR_MIN_MS;
}

namespace {

constexpr UINT MSG_REINSTALAR = WM_APP + 1;
constexpr UINT VIGIA_MS = 1000;

LRESULT CALLBACK ao_teclar(int codigo, WPARAM mensagem, LPARAM dados);

// Owns the hook handle; lives on the hook's thread.
class Gancho {
  public:
    Gancho() { instalar(); }
    ~Gancho() { desinstalar(); }
    Gancho(const Gancho&) = delete;
    Gancho& operator=(const Gancho&) = delete;

    bool instalar() {
        h_ = SetWindowsHookExW(WH_KEYBOARD_LL, ao_teclar, GetModuleHandleW(nullptr), 0);
        return h_ != nullptr;
    }
    void desinstalar() {
        if (h_) UnhookWindowsHookEx(h_);
        h_ = nullptr;
    }
    explicit operator bool() const { return h_ != nullptr; }

  private:
    HHOOK h_ = nullptr;
};

// Everything the hook's thread keeps. Made once and never freed: the thread runs until the
// process ends, and exit must not destroy what it may still be using.
struct EstadoHook {
    KeyCallback callback;
    NomesDeTeclas nomes;
    DWORD ultimo_evento = 0;
    DWORD ultima_instalacao = 0;
};

EstadoHook* g_estado = nullptr;  // written once, before the hook exists; read on its thread
std::atomic<DWORD> g_thread{0};
std::atomic<int> g_instalacoes{0};

LRESULT CALLBACK ao_teclar(int codigo, WPARAM mensagem, LPARAM dados) {
    if (codigo == HC_ACTION) {
        // Windows drops a hook that keeps it waiting, so: copy, name, hand on, return.
        const KBDLLHOOKSTRUCT k = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(dados);
        const DWORD agora = GetTickCount();
        EstadoHook& e = *g_estado;
        e.ultimo_evento = agora;
        // Down and up from the message: injected character events do not always set LLKHF_UP.
        const bool desce = mensagem == WM_KEYDOWN || mensagem == WM_SYSKEYDOWN;
        const bool sobe = mensagem == WM_KEYUP || mensagem == WM_SYSKEYUP;
        if (desce || sobe) {
            const std::string_view nome = e.nomes.nomear(k.vkCode, k.scanCode, desce, agora);
            try {
                e.callback(KeyEvent{desce ? "down" : "up", nome});
            } catch (...) {
                // Nothing may unwind into Windows; the key goes on regardless.
            }
        }
    }
    return CallNextHookEx(nullptr, codigo, mensagem, dados);
}

void reinstalar(Gancho& gancho, EstadoHook& e) {
    gancho.desinstalar();
    gancho.instalar();
    e.ultima_instalacao = GetTickCount();
    ++g_instalacoes;
}

void vigiar(Gancho& gancho, EstadoHook& e) {
    LASTINPUTINFO entrada{};
    entrada.cbSize = sizeof entrada;
    if (!GetLastInputInfo(&entrada)) return;
    // A hook that failed to come back is retried at every round.
    if (!gancho ||
        hook_esta_surdo(entrada.dwTime, e.ultimo_evento, e.ultima_instalacao, GetTickCount()))
        reinstalar(gancho, e);
}

void rodar(EstadoHook* estado, std::promise<std::string> pronto) {
    MSG msg;
    // Gives the thread its message queue before anyone can post to it.
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    g_estado = estado;
    estado->ultima_instalacao = estado->ultimo_evento = GetTickCount();
    Gancho gancho;
    if (!gancho) {
        pronto.set_value("SetWindowsHookExW(WH_KEYBOARD_LL) failed, error " +
                         std::to_string(GetLastError()));
        return;
    }
    ++g_instalacoes;
    const UINT_PTR vigia = SetTimer(nullptr, 0, VIGIA_MS, nullptr);
    g_thread = GetCurrentThreadId();
    pronto.set_value({});

    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == nullptr && msg.message == WM_TIMER && msg.wParam == vigia) {
            vigiar(gancho, *estado);
        } else if (msg.hwnd == nullptr && msg.message == MSG_REINSTALAR) {
            reinstalar(gancho, *estado);
        } else {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

}  // namespace

bool pedir_reinstalacao() {
    const DWORD thread = g_thread;
    return thread != 0 && PostThreadMessageW(thread, MSG_REINSTALAR, 0, 0);
}

int instalacoes_do_hook() {
    return g_instalacoes;
}

}  // namespace win32

bool instalar_hook(KeyCallback callback, std::string* erro) {
    static std::mutex mu;
    static bool instalado = false;
    std::lock_guard lk(mu);
    if (instalado) {
        if (erro) *erro = "the keyboard hook is already installed";
        return false;
    }
    auto* estado = new win32::EstadoHook{std::move(callback), {}, 0, 0};
    std::promise<std::string> pronto;
    std::future<std::string> resposta = pronto.get_future();
    try {
        std::thread(win32::rodar, estado, std::move(pronto)).detach();
    } catch (const std::system_error& e) {
        delete estado;
        if (erro) *erro = std::string("no thread for the keyboard hook: ") + e.what();
        return false;
    }
    std::string motivo = resposta.get();
    if (!motivo.empty()) {
        // The thread has ended and nothing else refers to the state.
        delete estado;
        if (erro) *erro = std::move(motivo);
        return false;
    }
    instalado = true;
    return true;
}

}  // namespace brivatag
