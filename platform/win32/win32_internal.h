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
struct FocusCalls {
    WindowHandle (*GetForegroundWindow)();
    std::uint32_t (*GetWindowThreadProcessId)(WindowHandle window);  // process id not asked for
    std::uint32_t (*GetCurrentThreadId)();
    int (*AttachThreadInput)(std::uint32_t from, std::uint32_t to, int attach);
    int (*ShowWindow)(WindowHandle window, int command);
    int (*SetForegroundWindow)(WindowHandle window);
    WindowHandle (*SetFocus)(WindowHandle window);
};

// The real functions.
FocusCalls real_focus_calls();

// The table `_focar_janela` calls through; the real functions unless a test replaced them.
FocusCalls& focus_calls();

// --- Key names -------------------------------------------------------------------------------

// The name of a key that produced the character `c`: the character itself (UTF-8) when it is a
// letter or a digit, otherwise a longer name ("u+002d").
std::string character_name(char32_t c);

// Modifier state as the hook sees it. A low-level hook runs before the system has applied the
// event it reports, so right after a Shift or Caps Lock event the system's own answer may still be
// the old one. Within `RECENT_MS` of the hook's own last event for that key its view wins;
// after that the system's view wins, which also heals an event the hook never saw (the secure
// desktop, a time when the hook was gone).
class Modifier {
  public:
    static constexpr std::uint32_t RECENT_MS = 1000;

    // The hook saw this key's event at `tick` (GetTickCount ms); `active` is its state afterwards.
    void seen(bool active, std::uint32_t tick) {
        active_ = active;
        tick_ = tick;
        seen_ = true;
    }
    // The state to use at `now`, given what the system reports now.
    bool effective(bool system, std::uint32_t now) const {
        return seen_ && now - tick_ < RECENT_MS ? active_ : system;
    }
    bool active() const { return active_; }

  private:
    bool active_ = false;
    bool seen_ = false;
    std::uint32_t tick_ = 0;
};

// Names the hook's events, one after the other, on the hook's thread. It keeps the Shift and Caps
// Lock state it has seen and the first half of a character that came in two UTF-16 units.
class KeyNamer {
  public:
    // The name of one event: `vk` and `scan` as the hook reports them, `is_down` true for a press,
    // `tick` the GetTickCount of the event. The view lives until the next call.
    std::string_view name_key(std::uint32_t vk, std::uint32_t scan, bool is_down,
                              std::uint32_t tick);

  private:
    std::string_view name_packet(char16_t unit, bool is_down);
    std::string_view name_by_layout(std::uint32_t vk, std::uint32_t scan, std::uint32_t tick);
    void track_modifier(std::uint32_t vk, bool is_down, std::uint32_t tick);

    bool shift_left_ = false, shift_right_ = false, caps_down_ = false;
    Modifier shift_, caps_;
    char16_t pending_high_surrogate_ = 0;  // a high surrogate waiting for its low half
    std::string name_;
};

// --- Hook watchdog ---------------------------------------------------------------------------

// Windows silently removes a low-level hook whose callback once overran its time-out; the only
// sign is input that the hook no longer sees. Ticks are GetTickCount milliseconds (they wrap, so
// only differences are compared).
inline constexpr std::uint32_t DEAF_MS = 1000;  // input this long after the hook's last event
inline constexpr std::uint32_t REINSTALL_MIN_MS = 5000;  // at most one reinstall this often

// Whether to reinstall the hook now. `last_input`: GetLastInputInfo (it counts the mouse too,
// so a healthy hook is sometimes reinstalled, which is harmless); `last_event`: the hook's last
// event; `last_install`: when the hook was last (re)installed.
bool hook_is_deaf(std::uint32_t last_input, std::uint32_t last_event, std::uint32_t last_install,
                  std::uint32_t now);

// Asks the hook's thread to reinstall its hook now, as the watchdog would. False when no hook
// has been installed.
bool request_reinstall();

// How many times the hook has been (re)installed so far.
int hook_installations();

// --- Text ------------------------------------------------------------------------------------

// UTF-8 to UTF-16 and back; false/empty on malformed input.
bool to_utf16(std::string_view utf8, std::wstring& out);
std::string to_utf8(std::wstring_view utf16);

}  // namespace brivatag::win32
