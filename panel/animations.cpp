#include <QWindow>
#include <algorithm>
#include <thread>

#include "panel/panel.h"
#include "panel/widgets.h"
#include "platform/platform.h"

namespace brivatag {

namespace {
constexpr int SLIDE_MS = 10;
constexpr int BARRA_MS = 40;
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
    _fechar_id = timers().agendar(config()->auto_fecha, [this] { esconder(); });
}

void Panel::_anim_entrada(int x) {
    if (!root_) return;
    const int distancia = sw - x_final;
    const int passo = std::max(12, distancia / 14);
    const int novo = std::max(x_final, x - passo);
    root_->move(novo, y);
    if (novo > x_final)
        _anim_id = timers().agendar(SLIDE_MS, [this, novo] { _anim_entrada(novo); });
    else
        _anim_id = 0;
}

void Panel::_anim_barra(double frac) {
    if (!barholder) return;
    frac = std::max(0.0, frac);
    bar_frac_ = frac;
    static_cast<SuporteBarra*>(barholder.data())->definir(frac);
    if (frac > 0) {
        // Read anew at each step: a settings change alters the speed from the next step on.
        const double dec = 40.0 / std::max(config()->auto_fecha, 1);
        _bar_id = timers().agendar(BARRA_MS, [this, frac, dec] { _anim_barra(frac - dec); });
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
    try {
        std::thread(&Panel::_beep_run).detach();
    } catch (...) {
        // No thread, no tone.
    }
}

void Panel::_beep_run() {
    try {
        tocar_tom(TOM_HZ, TOM_MS);
    } catch (...) {
    }
}

void Panel::_cancelar_timers() {
    for (TimerSource::Handle* id : {&_fechar_id, &_bar_id, &_anim_id}) {
        if (*id == 0) continue;
        timers().cancelar(*id);
        *id = 0;
    }
}

void Panel::esconder() {
    _cancelar_timers();
    if (root_) root_->hide();
}

}  // namespace brivatag
