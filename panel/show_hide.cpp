// Showing the panel with a card, hiding it again, and the three timers that a show starts.

#include <QWindow>

#include "panel/panel.h"

namespace brivatag {

void Panel::mostrar(const Produto& prod, bool diag) {
    if (!root_) return;
    _cancelar_timers();
    held_ = false;
    _render(prod, diag);
    const Geometry& g = geometry_;
    root_->resize(g.W, g.H);
    root_->move(g.x_out, g.y);  // just beyond the right edge
    root_->show();
    if (QWindow* w = root_->windowHandle()) w->setFlags(w->flags() | Qt::WindowStaysOnTopHint);
    root_->raise();
    _beep();
    _anim_entrada(g.x_out);
    _anim_barra(1.0);
    // Armed with the display time of this moment; a later settings change does not move it.
    timer_ids_._fechar_id = timers().schedule(config()->auto_fecha, [this] { esconder(); });
}

void Panel::esconder() {
    _cancelar_timers();
    held_ = false;
    if (root_) root_->hide();
}

void Panel::hold() {
    _cancelar_timers();
    held_ = true;
}

void Panel::_cancelar_timers() {
    for (TimerSource::Handle* id :
         {&timer_ids_._fechar_id, &timer_ids_._bar_id, &timer_ids_._anim_id}) {
        if (*id == 0) continue;
        timers().cancel(*id);
        *id = 0;
    }
}

}  // namespace brivatag
