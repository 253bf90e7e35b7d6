// The slide-in, the countdown bar and the tone that opens a show.

#include <algorithm>

#include "panel/panel.h"
#include "panel/widgets.h"
#include "platform/platform.h"

namespace brivatag {

namespace {
constexpr int SLIDE_MS = 10;
constexpr int BAR_STEP_MS = 40;
constexpr int TONE_HZ = 880;
constexpr int TONE_MS = 140;
}  // namespace

void Panel::_anim_entrada(int x) {
    if (!root_) return;
    const Geometry& g = geometry_;
    const int distance = g.x_out - g.x_final;
    const int step = std::max(12, distance / 14);
    const int next_x = std::max(g.x_final, x - step);
    root_->move(next_x, g.y);
    if (next_x > g.x_final)
        timer_ids_._anim_id =
            timers().schedule(SLIDE_MS, [this, next_x] { _anim_entrada(next_x); });
    else
        timer_ids_._anim_id = 0;
}

void Panel::_anim_barra(double frac) {
    if (!frames_.barholder) return;
    frac = std::max(0.0, frac);
    bar_fraction_ = frac;
    static_cast<BarHolder*>(frames_.barholder.data())->set_fraction(frac);
    if (frac > 0) {
        // Read anew at each step: a settings change alters the speed from the next step on.
        const double dec = 40.0 / std::max(config()->auto_fecha, 1);
        timer_ids_._bar_id =
            timers().schedule(BAR_STEP_MS, [this, frac, dec] { _anim_barra(frac - dec); });
    } else {
        timer_ids_._bar_id = 0;
    }
}

void Panel::_beep() {
    if (!ctx_.has_sound || !config()->som) return;
    if (ctx_.beep) {
        ctx_.beep();
        return;
    }
    // Dropped while another tone plays.
    tone_gate_.start(ctx_.tone ? ctx_.tone : std::function<void()>(&Panel::_beep_run));
}

void Panel::_beep_run() {
    try {
        play_tone(TONE_HZ, TONE_MS);
    } catch (...) {
    }
}

}  // namespace brivatag
