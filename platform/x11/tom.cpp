// The tone: the X keyboard bell, set to the pitch and length asked for and then set back.

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/platform.h"
#include "platform/x11/conexao.h"

namespace brivatag {

bool tem_som() {
    static const bool ha = [] { return static_cast<bool>(x11::Conexao()); }();
    return ha;
}

void tocar_tom(int hertz, int milissegundos) {
    // The bell settings are shared by everyone on the server: tones take turns, so that each
    // one sets back what was there before it.
    static std::mutex vez;
    std::lock_guard trava(vez);
    x11::Conexao conexao;
    if (!conexao || hertz < 0 || milissegundos < 0) return;
    Display* dpy = conexao.dpy();
    XKeyboardState antes{};
    XGetKeyboardControl(dpy, &antes);
    XKeyboardControl sino{};
    sino.bell_pitch = hertz;
    sino.bell_duration = milissegundos;
    XChangeKeyboardControl(dpy, KBBellPitch | KBBellDuration, &sino);
    XBell(dpy, 0);
    conexao.sincronizar();
    std::this_thread::sleep_for(std::chrono::milliseconds(milissegundos));
    sino.bell_pitch = static_cast<int>(antes.bell_pitch);
    sino.bell_duration = static_cast<int>(antes.bell_duration);
    XChangeKeyboardControl(dpy, KBBellPitch | KBBellDuration, &sino);
    conexao.sincronizar();
}

}  // namespace brivatag
