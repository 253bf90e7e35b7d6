// The keystroke synthesiser: XTest key presses on the keys of the current keymap, with Shift where
// the character needs it. A character that no key produces is typed on a spare keycode, mapped for
// the time of the typing and cleared afterwards.

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/connection.h"
#include "platform/x11/key_names.h"
#include "text/utf8.h"

namespace brivatag {

namespace {

// The keysym a character is looked for as, and an equivalent one (a character outside Latin-1
// has a legacy keysym and a Unicode keysym; keymaps use either).
struct Target {
    KeySym primary = NoSymbol;
    KeySym alternative = NoSymbol;
};

struct Key {
    KeyCode keycode = 0;
    bool shift = false;
};

Target target_of(char32_t c) {
    if (c == '\n' || c == '\r') return {XK_Return, XK_Return};
    if (c == '\t') return {XK_Tab, XK_Tab};
    KeySym k = xkb_utf32_to_keysym(c);
    return {k, c >= 0x100 ? static_cast<KeySym>(0x01000000 | c) : k};
}

// Clients fetch a changed keymap when they read the notification of the change, which may be
// after our keys were sent; a mapping cleared too early would reach them first. Only typing that
// borrowed a keycode waits this long: a busy client was seen to take more than 200 ms.
constexpr auto BEFORE_RETURNING = std::chrono::milliseconds(600);

// One typing job on a connection of its own.
class Keyboard {
  public:
    bool open() {
        if (!connection_) return false;
        int event, error, major, minor;
        if (!XTestQueryExtension(dpy(), &event, &error, &major, &minor)) return false;
        XkbStateRec state{};
        if (XkbGetState(dpy(), XkbUseCoreKbd, &state) != Success) return false;
        // Caps Lock is let go while we type and put back after: clients apply it to the keysym
        // they look up, so a borrowed key's "é" would arrive as "É". NumLock stays; the keys are
        // looked up under it, and it touches only the keypad. Shift is ours to add.
        caps_lock_ = (state.locked_mods & LockMask) != 0;
        if (caps_lock_) XkbLockModifiers(dpy(), XkbUseCoreKbd, LockMask, 0);
        locked_ = state.locked_mods & ~LockMask;
        group_ = state.group;
        XDisplayKeycodes(dpy(), &min_, &max_);
        shift_ = XKeysymToKeycode(dpy(), XK_Shift_L);
        if (!shift_) shift_ = XKeysymToKeycode(dpy(), XK_Shift_R);
        return true;
    }

    // The key (and Shift) that produces `target` now; false when the keymap has none.
    bool find(const Target& target, Key* key) {
        for (const auto& [ks, kc] : borrowed_)
            if (ks == target.primary) {
                *key = {kc, false};
                return true;
            }
        bool found = false;
        for (int kc = min_; kc <= max_; ++kc) {
            for (bool shift : {false, true}) {
                if (shift && !shift_) continue;
                unsigned mods = locked_ | (shift ? ShiftMask : 0);
                KeySym ks = NoSymbol;
                unsigned consumed = 0;
                XkbLookupKeySym(dpy(), static_cast<KeyCode>(kc), XkbBuildCoreState(mods, group_),
                                &consumed, &ks);
                if (ks == NoSymbol || (ks != target.primary && ks != target.alternative)) continue;
                if (!shift) {
                    *key = {static_cast<KeyCode>(kc), false};
                    return true;
                }
                if (!found) *key = {static_cast<KeyCode>(kc), true};
                found = true;
            }
        }
        return found;
    }

    // Maps `keysym` on a keycode that has no symbols; false when none is left.
    bool borrow(KeySym keysym, Key* key) {
        if (free_.empty() && !looked_for_free_) find_free();
        if (free_.empty()) return false;
        KeyCode kc = free_.back();
        free_.pop_back();
        KeySym symbols[2] = {keysym, keysym};
        XChangeKeyboardMapping(dpy(), kc, 2, symbols, 1);
        borrowed_.push_back({keysym, kc});
        *key = {kc, false};
        return true;
    }

    void type(const std::vector<Key>& keys) {
        // The round trip puts any new mapping in force before the first key.
        XSync(dpy(), False);
        for (const Key& t : keys) {
            if (t.shift) XTestFakeKeyEvent(dpy(), shift_, True, CurrentTime);
            XTestFakeKeyEvent(dpy(), t.keycode, True, CurrentTime);
            XTestFakeKeyEvent(dpy(), t.keycode, False, CurrentTime);
            if (t.shift) XTestFakeKeyEvent(dpy(), shift_, False, CurrentTime);
        }
        XSync(dpy(), False);
    }

    // Clears every borrowed keycode again.
    void give_back() {
        if (borrowed_.empty()) return;
        std::this_thread::sleep_for(BEFORE_RETURNING);
        KeySym nothing[1] = {NoSymbol};
        for (const auto& borrowed : borrowed_)
            XChangeKeyboardMapping(dpy(), borrowed.second, 1, nothing, 1);
        borrowed_.clear();
        XSync(dpy(), False);
    }

    ~Keyboard() {
        if (!connection_) return;
        give_back();
        // The server handles our keys before a later request of ours, so they carry no Lock.
        if (caps_lock_) XkbLockModifiers(dpy(), XkbUseCoreKbd, LockMask, LockMask);
        XSync(dpy(), False);
    }

  private:
    Display* dpy() const { return connection_.dpy(); }

    // Keycodes with no symbol and no modifier role; the highest first, as real keyboards rarely
    // send them.
    void find_free() {
        looked_for_free_ = true;
        int per_key = 0;
        KeySym* map =
            XGetKeyboardMapping(dpy(), static_cast<KeyCode>(min_), max_ - min_ + 1, &per_key);
        XModifierKeymap* modifiers = XGetModifierMapping(dpy());
        if (map && modifiers) {
            for (int kc = min_; kc <= max_; ++kc) {
                bool unused = true;
                for (int i = 0; i < per_key && unused; ++i)
                    unused = map[(kc - min_) * per_key + i] == NoSymbol;
                int n = 8 * modifiers->max_keypermod;
                for (int i = 0; i < n && unused; ++i) unused = modifiers->modifiermap[i] != kc;
                if (unused) free_.push_back(static_cast<KeyCode>(kc));
            }
        }
        if (map) XFree(map);
        if (modifiers) XFreeModifiermap(modifiers);
    }

    x11::Connection connection_;
    unsigned locked_ = 0;
    bool caps_lock_ = false;
    int group_ = 0;
    int min_ = 8, max_ = 255;
    KeyCode shift_ = 0;
    std::vector<KeyCode> free_;
    bool looked_for_free_ = false;
    std::vector<std::pair<KeySym, KeyCode>> borrowed_;
};

bool type_targets(const std::vector<Target>& targets) {
    Keyboard keyboard;
    if (!keyboard.open()) return false;
    std::vector<Key> keys(targets.size());
    // Every key is found before the first is typed, so a character that cannot be typed leaves
    // nothing half done.
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (targets[i].primary == NoSymbol) return false;
        if (!keyboard.find(targets[i], &keys[i]) && !keyboard.borrow(targets[i].primary, &keys[i]))
            return false;
    }
    keyboard.type(keys);
    return true;
}

}  // namespace

bool type_text(std::string_view text) {
    std::vector<char32_t> characters;
    if (!decode_utf8(text, characters)) return false;
    std::vector<Target> targets;
    targets.reserve(characters.size());
    for (char32_t c : characters) targets.push_back(target_of(c));
    return type_targets(targets);
}

bool press_enter() {
    return type_targets({Target{XK_Return, XK_Return}});
}

}  // namespace brivatag
