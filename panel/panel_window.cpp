// The panel window: its construction, the fixed frames and what the panel reads back.

#include <QGuiApplication>
#include <QScreen>

#include "panel/palette.h"
#include "panel/panel.h"
#include "panel/qt_timers.h"
#include "panel/widgets.h"
#include "platform/platform.h"

namespace brivatag {

Panel::Panel(PanelContext ctx) : ctx_(std::move(ctx)) {
    if (!ctx_.timers) own_timers_ = std::make_unique<QtTimerSource>();
    timer_source_ = ctx_.timers ? ctx_.timers : own_timers_.get();

    // The window, hidden before anything else is done with it.
    auto* window = new PanelWindow();
    root_ = window;
    window->hide();
    window->setWindowTitle("Brivatag");
    paint_colours(window, INK);
    // A tool window that never takes the keyboard focus from the POS, shown or clicked, with
    // or without a window manager.
    window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setFocusPolicy(Qt::NoFocus);
    refuse_focus(static_cast<WindowHandle>(window->winId()));

    timer_ids_ = {};

    QRect screen(ctx_.screen_x, ctx_.screen_y, ctx_.screen_w, ctx_.screen_h);
    if (screen.width() <= 0 || screen.height() <= 0) {
        // Its position too: with several monitors the primary one need not start at (0, 0).
        const QScreen* primary = QGuiApplication::primaryScreen();
        screen = primary ? primary->geometry() : QRect(0, 0, 800, 600);
    }
    geometry_ = compute_geometry(screen.width(), screen.height(), screen.x(), screen.y());

    fonts_.f_word = ft("BrivaTag Black", 15, "Segoe UI Black");
    fonts_.f_nome = ft("BrivaTag Black", 23, "Segoe UI Black");
    fonts_.f_price = ft("BrivaTag Black", 17, "Segoe UI Black");
    fonts_.f_msg = ft("BrivaTag Semi", 14, "Segoe UI Semibold");
    fonts_.f_lbl = ft("BrivaTag Semi", 9, "Segoe UI Semibold");
    fonts_.f_cod = ft("BrivaTag Text", 10, "Consolas");

    _montar();

    // Escape and a left-button press anywhere on the panel hide it, unless it is held.
    window->on_close = [this] {
        if (!held_) esconder();
    };
}

Panel::~Panel() {
    _cancelar_timers();
    if (demo_end_id_) timers().cancel(demo_end_id_);
    delete root_.data();
}

void Panel::_montar() {
    auto* window = static_cast<PanelWindow*>(root_.data());
    window->resize(geometry_.W, geometry_.H);
    window->move(geometry_.x_out, geometry_.y);  // just beyond the right edge, still hidden

    frames_.strip = window->strip = new QWidget(window);
    paint_colours(frames_.strip, RED);

    auto* holder = new BarHolder(window);
    frames_.barholder = window->barholder = holder;
    paint_colours(holder, INK_LINE);
    frames_.bar = holder->bar = new QWidget(holder);
    paint_colours(frames_.bar, RED);
    bar_fraction_ = 1.0;

    frames_.corpo = window->corpo = new QWidget(window);
    paint_colours(frames_.corpo, INK);

    window->arrange();
    holder->set_fraction(bar_fraction_);
}

std::vector<QWidget*> Panel::rows() const {
    std::vector<QWidget*> v;
    if (!column_ || !column_->layout()) return v;
    QLayout* l = column_->layout();
    for (int i = 0; i < l->count(); ++i)
        if (QWidget* w = l->itemAt(i)->widget()) v.push_back(w);
    return v;
}

ConfigPtr Panel::config() const {
    ConfigPtr c = ctx_.snapshot ? ctx_.snapshot() : nullptr;
    return c ? c : std::make_shared<const Config>();
}

}  // namespace brivatag
