#pragma once
// What the Windows files share with each other and with their tests. Plain types only: windows.h
// stays inside the .cpp files.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace brivatag::win32 {

// --- Focusing another program's window -------------------------------------------------------

// The eleven user32/kernel32 calls that `_focar_janela` makes, behind pointers so that a test can
// put recorders in their place. Handles travel as WindowHandle, thread ids as 32-bit numbers.
struct ChamadasFoco {
    WindowHandle (*GetForegroundWindow)();
    std::uint32_t (*GetWindowThreadProcessId)(WindowHandle janela);  // process id not asked for
    std::uint32_t (*GetCurrentThreadId)();
    int (*AttachThreadInput)(std::uint32_t de, std::uint32_t para, int anexar);
    int (*ShowWindow)(WindowHandle janela, int comando);
    int (*SetForegroundWindow)(WindowHandle janela);
    WindowHandle (*SetFocus)(WindowHandle janela);
};

// The real functions.
ChamadasFoco chamadas_reais();

// The table `_focar_janela` calls through; the real functions unless a test replaced them.
ChamadasFoco& chamadas_foco();

// --- Key names -------------------------------------------------------------------------------

// The name of a key that produced the character `c`: the character itself (UTF-8) when it is a
// letter or a digit, otherwise a longer name ("u+002d").
std::string nome_de_caractere(char32_t c);

// Modifier state as the hook sees it. A low-level hook runs before the system has applied the
// event it reports, so right after a Shift or Caps Lock event the system's own answer may still be
// the old one. Within `RECENTE_MS` of the hook's own last event for that key its view wins;
// after that the system's view wins, which also heals an event the hook never saw (the secure
// desktop, a time when the hook was gone).
class Modificador {
  public:
    static constexpr std::uint32_t RECENTE_MS = 1000;

    // The hook saw this key's event at `tick` (GetTickCount ms); `ativo` is its state afterwards.
    void visto(bool ativo, std::uint32_t tick) {
        ativo_ = ativo;
        tick_ = tick;
        visto_ = true;
    }
    // The state to use at `agora`, given what the system reports now.
    bool efetivo(bool sistema, std::uint32_t agora) const {
        return visto_ && agora - tick_ < RECENTE_MS ? ativo_ : sistema;
    }
    bool ativo() const { return ativo_; }

  private:
    bool ativo_ = false;
    bool visto_ = false;
    std::uint32_t tick_ = 0;
};

// Names the hook's events, one after the other, on the hook's thread. It keeps the Shift and Caps
// Lock state it has seen and the first half of a character that came in two UTF-16 units.
class NomesDeTeclas {
  public:
    // The name of one event: `vk` and `scan` as the hook reports them, `desce` true for a press,
    // `tick` the GetTickCount of the event. The view lives until the next call.
    std::string_view nomear(std::uint32_t vk, std::uint32_t scan, bool desce, std::uint32_t tick);

  private:
    std::string_view nomear_pacote(char16_t unidade, bool desce);
    std::string_view nomear_pela_disposicao(std::uint32_t vk, std::uint32_t scan,
                                            std::uint32_t tick);
    void ver_modificador(std::uint32_t vk, bool desce, std::uint32_t tick);

    bool shift_esq_ = false, shift_dir_ = false, caps_baixo_ = false;
    Modificador shift_, caps_;
    char16_t alta_pendente_ = 0;  // a high surrogate waiting for its low half
    std::string nome_;
};

// --- Hook watchdog ---------------------------------------------------------------------------

// Windows silently removes a low-level hook whose callback once overran its time-out; the only
// sign is input that the hook no longer sees. Ticks are GetTickCount milliseconds (they wrap, so
// only differences are compared).
inline constexpr std::uint32_t SURDEZ_MS = 1000;  // input this long after the hook's last event
inline constexpr std::uint32_t REINSTALAR_MIN_MS = 5000;  // at most one reinstall this often

// Whether to reinstall the hook now. `ultima_entrada`: GetLastInputInfo (it counts the mouse too,
// so a healthy hook is sometimes reinstalled, which is harmless); `ultimo_evento`: the hook's last
// event; `ultima_instalacao`: when the hook was last (re)installed.
bool hook_esta_surdo(std::uint32_t ultima_entrada, std::uint32_t ultimo_evento,
                     std::uint32_t ultima_instalacao, std::uint32_t agora);

// Asks the hook's thread to reinstall its hook now, as the watchdog would. False when no hook
// has been installed.
bool pedir_reinstalacao();

// How many times the hook has been (re)installed so far.
int instalacoes_do_hook();

// --- Text ------------------------------------------------------------------------------------

// UTF-8 to UTF-16 and back; false/empty on malformed input.
bool para_utf16(std::string_view utf8, std::wstring& saida);
std::string para_utf8(std::wstring_view utf16);

}  // namespace brivatag::win32
