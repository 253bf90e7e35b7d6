// The auto-repeat of a held key, done the way the X server does it.

#include "platform/x11/key_repeat.h"

#include <algorithm>

namespace brivatag::x11 {

void KeyRepeat::set_controls(const RepeatControls& c) {
    c_ = c;
    // A zero interval would spin; XKB refuses one anyway.
    c_.interval = std::max(c_.interval, std::chrono::milliseconds(1));
    if (key_ != 0 && !c_.repeats(key_)) key_ = 0;
}

void KeyRepeat::pressed(unsigned keycode, Instant now) {
    // A key already repeating keeps its schedule; any other key that repeats takes over.
    if (keycode == key_ || !c_.repeats(keycode)) return;
    key_ = keycode;
    next_due_ = now + c_.delay;
}

void KeyRepeat::released(unsigned keycode) {
    if (keycode == key_) key_ = 0;
}

std::optional<KeyRepeat::Instant> KeyRepeat::next_due() const {
    if (key_ == 0) return std::nullopt;
    return next_due_;
}

unsigned KeyRepeat::due(Instant now) {
    if (key_ == 0 || now < next_due_) return 0;
    // Kept on the beat; after a stall the count picks up from now rather than catching up in a
    // burst, as the server's timer does.
    next_due_ += c_.interval;
    if (next_due_ <= now) next_due_ = now + c_.interval;
    return key_;
}

}  // namespace brivatag::x11
