#pragma once
// What the Windows files share with each other and with their tests. Plain types only: windows.h
// stays inside the .cpp files.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace brivatag::win32 {

// --- Focusing another program's window -------------------------------------------------------

// The user32/kernel32 calls that `_focar_janela` and `window_hung` make, behind pointers so that
// a test can put recorders in their place. Handles travel as WindowHandle, thread ids as 32-bit
// numbers.
struct FocusCalls {
    WindowHandle (*GetForegroundWindow)();
    std::uint32_t (*GetWindowThreadProcessId)(WindowHandle window);  // process id not asked for
    std::uint32_t (*GetCurrentThreadId)();
    int (*AttachThreadInput)(std::uint32_t from, std::uint32_t to, int attach);
    // GetGUIThreadInfo's hwndFocus: the window of `thread` that holds its keyboard focus; 0 when
    // none does or the call fails.
    WindowHandle (*GetGUIThreadFocus)(std::uint32_t thread);
    int (*IsChild)(WindowHandle parent, WindowHandle window);
    int (*IsIconic)(WindowHandle window);
    int (*ShowWindowAsync)(WindowHandle window, int command);
    int (*SetForegroundWindow)(WindowHandle window);
    WindowHandle (*SetFocus)(WindowHandle window);
    int (*IsWindow)(WindowHandle window);
    int (*IsHungAppWindow)(WindowHandle window);
    // SendMessageTimeout of WM_NULL with SMTO_ABORTIFHUNG: nonzero when the window's thread
    // answered within `milliseconds`.
    int (*SendNullMessageTimeout)(WindowHandle window, std::uint32_t milliseconds);
};

// `_focar_janela` forgets the field it last saw focused (tests start from nothing).
void forget_focused_field();

// The real functions.
FocusCalls real_focus_calls();

// The table `_focar_janela` calls through; the real functions unless a test replaced them.
FocusCalls& focus_calls();

// --- What keys type --------------------------------------------------------------------------

// UTF-16 that a key typed, as UTF-8. Control characters (Tab, Backspace, Escape, Ctrl+letter)
// and unpaired surrogates are left out: they type nothing.
std::string typed_text(std::wstring_view units);

// The modifiers that decide what a key types. AltGr is Ctrl and Alt together, as Windows has it.
struct Modifiers {
    bool shift = false, ctrl = false, alt = false, caps_lock = false;
};

// What virtual key `vk` types under keyboard layout `layout` (an HKL) with `held` down: the
// system's answer for the whole keyboard state, asked not to change the pending dead key, so that
// a dead key the user has pressed still waits for their next key (Windows 10 1607 and later;
// earlier systems ignore the request). Empty for a dead key and for keys that type nothing.
std::string layout_text(std::uint32_t vk, std::uint32_t scan, const Modifiers& held,
                        std::uintptr_t layout);

// Modifier state as the hook sees it. A low-level hook runs before the system has applied the
// event it reports, so right after a modifier's event the system's own answer may still be the
// old one. Within `RECENT_MS` of the hook's own last event for that key its view wins; after that
// the system's view wins, which also heals an event the hook never saw (the secure desktop, a
// time when the hook was gone).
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

// A modifier with a key on each side (Shift, Ctrl, Alt), followed through the hook's events.
class SidedModifier {
  public:
    // The hook saw `left` (or the right key) go down or up at `tick`.
    void key(bool left, bool is_down, std::uint32_t tick) {
        (left ? left_ : right_) = is_down;
        state_.seen(left_ || right_, tick);
    }
    bool effective(bool system, std::uint32_t now) const { return state_.effective(system, now); }
    bool active() const { return state_.active(); }

  private:
    bool left_ = false, right_ = false;
    Modifier state_;
};

// --- Alt+keypad ------------------------------------------------------------------------------

// The digit of a key of the numeric keypad, whatever the state of NumLock: VK_NUMPAD0 to 9, or
// with NumLock off the keypad's own Insert, End, arrows, Clear, Home and Page keys (those of the
// grey block beside it come `extended`). -1 for any other key.
int keypad_digit(std::uint32_t vk, bool extended);

// A code typed on the keypad with Alt held: read in the ANSI code page when it began with 0, in
// the OEM code page otherwise; only its value modulo 256 counts, as on Windows.
struct AltCode {
    bool ansi = false;
    unsigned char byte = 0;
    bool operator==(const AltCode&) const = default;
};

// Follows one Alt+keypad sequence: Alt goes down, keypad digits, Alt comes up.
class AltKeypad {
  public:
    // Alt went down (not a repeat of it): a new sequence starts.
    void start();
    // A keypad digit was pressed while Alt is held.
    void digit(int d);
    // Another key was pressed while Alt is held (or Ctrl joined it): no character this time.
    void cancel() { active_ = false; }
    // Alt came up: the code, when digits came and nothing cancelled them.
    bool finish(AltCode& code);
    bool active() const { return active_; }

  private:
    bool active_ = false;
    int digits_ = 0;
    bool leading_zero_ = false;
    unsigned value_ = 0;  // modulo 256
};

// The character an Alt+keypad code types, as UTF-8, from the given code pages; the OEM page with
// its glyphs for the low codes (Alt+1 is a smiley). Empty for 0 and for control characters.
std::string alt_code_text(AltCode code, unsigned ansi_code_page, unsigned oem_code_page);

// --- The hook's reading of keys --------------------------------------------------------------

// One event as the hook receives it.
struct RawKey {
    std::uint32_t vk = 0, scan = 0;
    bool extended = false;  // LLKHF_EXTENDED
    bool is_down = true;
};

// What an event types, and whether it is Enter. `text` lives until the next reading.
struct TypedKey {
    bool enter = false;
    std::string_view text;
};

// Reads the hook's events, one after the other, on the hook's thread: what each types under the
// foreground window's layout and the modifiers held, Alt+keypad sequences composed into the
// character Windows makes of them (typed by the release of Alt). It keeps the modifier state it
// has seen and the first half of a character that came in two UTF-16 units.
class KeyNamer {
  public:
    // `tick`: the GetTickCount of the event.
    TypedKey read(const RawKey& key, std::uint32_t tick);

  private:
    std::string_view packet_text(char16_t unit, bool is_down);
    std::string_view press_text(const RawKey& key, const Modifiers& held);
    // Whether `key` is a modifier; follows its state when it is.
    bool track_modifier(const RawKey& key, std::uint32_t tick);
    // Alt+keypad: true when the event belongs to a sequence (its text then is in `text_`).
    bool compose(const RawKey& key, bool modifier, bool alt_before, bool ctrl);
    Modifiers held(std::uint32_t tick) const;

    SidedModifier shift_, ctrl_, alt_;
    Modifier caps_;
    bool caps_down_ = false;
    AltKeypad alt_keypad_;
    char16_t pending_high_surrogate_ = 0;  // a high surrogate waiting for its low half
    std::string text_;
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
