#pragma once
// Adding the companion product to the sale: brings the POS window forward and types the companion
// code and Enter into it, only while that window holds the keyboard focus and no modifier is held,
// then lets the scan detector hear the keyboard again shortly after.

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace brivatag {

// What the injection needs from the system. Every member starts as the platform layer's call, so
// a default-constructed one works; tests put recorders or a fake clock in their place.
struct InjectionOps {
    std::function<bool(WindowHandle, double)> hung = window_hung;
    std::function<void(WindowHandle)> focus = _focar_janela;
    std::function<bool(WindowHandle)> has_focus = window_has_focus;
    std::function<bool()> modifier_held = brivatag::modifier_held;
    std::function<void(double)> sleep_for = sleep_seconds;
    std::function<bool(std::string_view)> type = type_text;
    std::function<bool()> enter = press_enter;
    std::function<double()> now_seconds = monotonic_seconds;
};

// The guard the click sets, and the one the injection leaves after its end.
inline constexpr double GUARD_CLICK = 1.5;
inline constexpr double GUARD_END = 0.3;
// Lets the window manager hand the focus over before it is checked.
inline constexpr double FOCUS_PAUSE = 0.15;
// How long a held Shift, Ctrl, Alt or Super may delay the typing before it is given up, and how
// often it is looked at meanwhile.
inline constexpr double MODIFIER_WAIT = 2.0;
inline constexpr double MODIFIER_POLL = 0.02;
// How long an add may take to reach the POS, its probe and its focus request together, before it
// is given up: a POS that has stopped pumping its messages would hold the focus request, and with
// it the guard and every scan after it, for as long as it stays frozen.
inline constexpr double POS_REACH = 1.0;
// How long the probe waits for the POS to answer, within POS_REACH.
inline constexpr double PROBE_WAIT = 0.5;
// How often the worker looks at its clock while the focus request is under way (a real wait).
inline constexpr double REACH_POLL = 0.01;

// How one injection ended.
enum class Injection {
    Typed,              // the code and Enter went to the window
    NoWindow,           // no POS window was captured: nothing is typed blind
    FocusElsewhere,     // the window is gone or another one kept the focus after two attempts
    ModifierHeld,       // a modifier was still held when the wait ran out
    TypingFailed,       // the synthesiser failed: no Enter
    FocusLostForEnter,  // the focus moved away during the typing: no Enter
    NotResponding,      // the POS did not answer, or its focus request outlasted POS_REACH
    Failed,             // an operation threw
};

// The injection's body, on its own thread: ask whether `window`'s program answers and focus it,
// on a thread of its own that is waited for at most POS_REACH (a POS that does not answer in time
// gets nothing typed), pause, wait for the modifiers to be let go, check that `window` holds the
// focus (one more focus attempt, bounded the same way, when it does not), type `code`, check
// again, Enter. The guard holds the scan detector off for the whole of it, however long the
// typing takes, and is set to now + GUARD_END at the end, whatever happened; to now when the POS
// did not answer (NotResponding), since then nothing was typed.
Injection type_code_into_window(WindowHandle window, const std::string& code,
                                std::atomic<double>& inject_until, const InjectionOps& ops);

// At most one injection at a time.
class InjectionSlot {
  public:
    // Takes the slot; false while an injection holds it.
    bool try_claim();
    void release() { busy_.store(false); }
    bool busy() const { return busy_.load(); }

  private:
    std::atomic<bool> busy_{false};
};

// Starts `type_code_into_window` on a short-lived background thread that never holds the process
// open, holding `slot` until it ends. False, with nothing started, while another injection holds
// the slot or when no thread can be had. `inject_until` and `slot` must outlive the thread: the
// program's belong to the App, never destroyed.
bool start_typing_code_into_window(WindowHandle window, std::string code,
                                   std::atomic<double>& inject_until, InjectionSlot& slot,
                                   InjectionOps ops = {});

}  // namespace brivatag
