#pragma once
// Private to the X11 layer: the keyboard's auto-repeat, done the way the X server does it, for the
// hook, which is sent no raw event for a repeat. Free of Xlib and of the clock so that the rules
// can be tested without a server.

#include <array>
#include <chrono>
#include <optional>

namespace brivatag::x11 {

// The keyboard's repeat settings as XKB reports them.
struct ControlesRepeticao {
    bool ligada = false;  // repeat keys enabled (and slow keys not, which takes repeats away)
    std::chrono::milliseconds atraso{660};
    std::chrono::milliseconds intervalo{40};
    std::array<unsigned char, 32> por_tecla{};  // one bit per keycode: whether the key repeats

    bool repete(unsigned keycode) const {
        return ligada && keycode < 256 && (por_tecla[keycode / 8] >> (keycode % 8)) & 1;
    }
};

// Only the most recently pressed repeating key repeats, until its release; pressing a key that does
// not repeat (a modifier) leaves the repeat going, as in the server.
class Repeticao {
  public:
    using Instante = std::chrono::steady_clock::time_point;

    void controles(const ControlesRepeticao& c);
    void pressionada(unsigned keycode, Instante agora);
    void solta(unsigned keycode);

    // When the next repeat is due; nothing while no key repeats.
    std::optional<Instante> proxima() const;

    // The key whose repeat is due by `agora` (0 when none); the one after is then scheduled.
    unsigned vencida(Instante agora);

  private:
    ControlesRepeticao c_;
    unsigned tecla_ = 0;  // keycodes start at 8
    Instante proxima_{};
};

}  // namespace brivatag::x11
