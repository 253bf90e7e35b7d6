#include <QWindow>
#include <algorithm>

#include "panel/panel.h"
#include "panel/widgets.h"
#include "platform/platform.h"

namespace brivatag {

namespace {
constexpr int SLIDE_MS = 10;
constexpr int BAR_STEP_MS = 40;
constexpr int TOM_HZ = 880;
constexpr int TOM_MS = 140;
}  // namespace

void Panel::mostrar(const Produto& prod, bool diag) {
    if (!root_) return;
    _cancelar_timers();
    _render(prod, diag);
    root_->resize(W, H);
    root_->move(sw, y);  // just beyond the right edge
    root_->show();
    if (QWindow* w = root_->windowHandle()) w->setFlags(w->flags() | Qt::WindowStaysOnTopHint);
    root_->raise();
    _beep();
    _anim_entrada(sw);
    _anim_barra(1.0);
    // Armed with the display time of this moment; a later settings change does not move it.
    _fechar_id = timers().schedule(config()->auto_fecha, [this] { esconder(); });
}

void Panel::_anim_entrada(int x) {
    if (!root_) return;
    const int distance = sw - x_final;
    const int step = std::max(12, distance / 14);
    const int fresh = std::max(x_final, x - step);
    root_->move(fresh, y);
    if (fresh > x_final)
        _anim_id = timers().schedule(SLIDE_MS, [this, fresh] { _anim_entrada(fresh); });
    else
        _anim_id = 0;
}

void Panel::_anim_barra(double frac) {
    if (!barholder) return;
    frac = std::max(0.0, frac);
    bar_fraction_ = frac;
    static_cast<BarHolder*>(barholder.data())->set_fraction(frac);
    if (frac > 0) {
        // Read anew at each step: a settings change alters the speed from the next step on.
        const double dec = 40.0 / std::max(config()->auto_fecha, 1);
        _bar_id = timers().schedule(BAR_STEP_MS, [this, frac, dec] { _anim_barra(frac - dec); });
    } else {
        _bar_id = 0;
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
        play_tone(TOM_HZ, TOM_MS);
    } catch (...) {
    }
}

void Panel::_cancelar_timers() {
    for (TimerSource::Handle* id : {&_fechar_id, &_bar_id, &_anim_id}) {
        if (*id == 0) continue;
        timers().cancel(*id);
        *id = 0;
    }
}

void Panel::esconder() {
    _cancelar_timers();
    if (root_) root_->hide();
}

}  // namespace brivatag
