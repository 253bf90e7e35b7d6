#pragma once
// Private to the X11 layer: the keyboard's auto-repeat, done the way the X server does it, for the
// hook, which is sent no raw event for a repeat. Free of Xlib and of the clock so that the rules
// can be tested without a server.

#include <array>
#include <chrono>
#include <optional>

namespace brivatag::x11 {

// The keyboard's repeat settings as XKB reports them.
struct RepeatControls {
    bool enabled = false;  // repeat keys enabled (and slow keys not, which takes repeats away)
    std::chrono::milliseconds delay{660};
    std::chrono::milliseconds interval{40};
    std::array<unsigned char, 32> per_key{};  // one bit per keycode: whether the key repeats

    bool repeats(unsigned keycode) const {
        return enabled && keycode < 256 && (per_key[keycode / 8] >> (keycode % 8)) & 1;
    }
};

// Only the most recently pressed repeating key repeats, until its release; pressing a key that does
// not repeat (a modifier) leaves the repeat going, as in the server.
class KeyRepeat {
  public:
    using Instant = std::chrono::steady_clock::time_point;

    void set_controls(const RepeatControls& c);
    void pressed(unsigned keycode, Instant now);
    void released(unsigned keycode);

    // When the next repeat is due; nothing while no key repeats.
    std::optional<Instant> next_due() const;

    // The key whose repeat is due by `now` (0 when none); the one after is then scheduled.
    unsigned due(Instant now);

  private:
    RepeatControls c_;
    unsigned key_ = 0;  // keycodes start at 8
    Instant next_due_{};
};

}  // namespace brivatag::x11
