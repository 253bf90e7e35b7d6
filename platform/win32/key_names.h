#pragma once
// What keys type: the layout's answer for a key, the modifiers as the hook follows them, and the
// reading of the hook's events one after the other. Plain types only: windows.h stays inside the
// .cpp files.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32/alt_keypad.h"

namespace brivatag::win32 {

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

}  // namespace brivatag::win32
