// The panel: its window and fixed frames, the product card, showing and hiding, the slide-in, the
// countdown bar, the tone and the demo display.

#include "panel/panel.h"

#include <QGuiApplication>
#include <QRegion>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "catalogue/companion_code.h"
#include "catalogue/keys.h"
#include "panel/card_rows.h"
#include "panel/palette.h"
#include "panel/qt_timers.h"
#include "panel/screen.h"
#include "platform/platform.h"

namespace brivatag {

namespace {
constexpr int SLIDE_MS = 10;
constexpr int BAR_STEP_MS = 40;
constexpr int TONE_HZ = 880;
constexpr int TONE_MS = 140;

// The demo's card when the list is empty.
Produto sample() {
    return Json::object({
        {KEY_CODBARRAS, Json::string("0000000000000")},
        {KEY_NOME, Json::string("PRODUTO EXEMPLO")},
        {KEY_MENSAGEM, Json::string("Esta e a barra BrivaTag de exemplo.")},
        {KEY_PRECO, Json::string("+R$ 0,00")},
    });
}

}  // namespace

// --- The window and its frames ---------------------------------------------------------------

Panel::Panel(PanelContext ctx)
    : ctx_(std::move(ctx)),
      preparation_(std::make_unique<PhotoPreparation>(ctx_.base_dir, monotonic_seconds)) {
    if (!ctx_.timers) own_timers_ = std::make_unique<QtTimerSource>();
    timer_source_ = ctx_.timers ? ctx_.timers : own_timers_.get();

    // The window, hidden before anything else is done with it.
    auto* window = new PanelWindow();
    root_ = window;
    window->hide();
    window->setWindowTitle("Brivatag");
    paint_colours(window, INK);
    // A tool window that never takes the keyboard focus from the POS, shown or clicked, with
    // or without a window manager. Out of the window manager's hands on X11 as well: window
    // managers stack a focused fullscreen window (the POS, as it usually runs) above every
    // always-on-top one, and with them the card could be neither seen nor clicked.
    window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setFocusPolicy(Qt::NoFocus);
    // An offscreen window (a preview of the cards) is none of the display's.
    if (QGuiApplication::platformName() != "offscreen")
        refuse_focus(static_cast<WindowHandle>(window->winId()));

    timer_ids_ = {};

    // With no screen on at start the frames are built for a stand-in; every show places the
    // card on the screen as it is then.
    set_geometry(screen_now().value_or(QRect(0, 0, 800, 600)));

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
    PanelWindow* window = root_;
    window->resize(geometry_.W, geometry_.H);
    window->move(geometry_.x_out, geometry_.y);  // just beyond the right edge, still hidden

    auto* strip = new QWidget(window);
    paint_colours(strip, RED);

    auto* holder = new BarHolder(window);
    paint_colours(holder, INK_LINE);
    paint_colours(holder->bar(), RED);
    bar_fraction_ = 1.0;

    auto* corpo = new QWidget(window);
    paint_colours(corpo, INK);

    window->set_frames(strip, holder, corpo);
    holder->set_fraction(bar_fraction_);
}

const Frames& Panel::frames() const {
    static const Frames none;
    return root_ ? root_->frames() : none;
}

std::vector<QWidget*> Panel::rows() const {
    std::vector<QWidget*> v;
    if (!card_.column) return v;
    QLayout* l = card_.rows;
    for (int i = 0; i < l->count(); ++i)
        if (QWidget* w = l->itemAt(i)->widget()) v.push_back(w);
    return v;
}

qreal Panel::ratio() const {
    if (ctx_.device_pixel_ratio > 0) return ctx_.device_pixel_ratio;
    return root_ ? root_->devicePixelRatioF() : 1.0;
}

std::optional<QRect> Panel::screen_now() const {
    if (ctx_.screen) return ctx_.screen();
    if (ctx_.screen_w > 0 && ctx_.screen_h > 0)
        return QRect(ctx_.screen_x, ctx_.screen_y, ctx_.screen_w, ctx_.screen_h);
    return primary_screen_now();
}

void Panel::set_geometry(const QRect& screen) {
    // Its position too: with several monitors the primary one need not start at (0, 0).
    geometry_ = compute_geometry(screen.width(), screen.height(), screen.x(), screen.y());
}

ConfigPtr Panel::config() const {
    ConfigPtr c = ctx_.snapshot ? ctx_.snapshot() : nullptr;
    return c ? c : std::make_shared<const Config>();
}

// --- The card --------------------------------------------------------------------------------

void Panel::_limpar() {
    QWidget* corpo = frames().corpo;
    if (!corpo) return;
    const QObjectList children = corpo->children();  // a copy: deleting changes the list
    for (QObject* child : children)
        if (child->isWidgetType()) delete child;
    delete corpo->layout();
    card_ = {};
}

QWidget* Panel::_logo(QWidget* parent) {
    return logo_row(parent, fonts_.f_word);
}

void Panel::_render(const Produto& prod, bool diag) {
    QWidget* corpo = frames().corpo;
    if (!corpo) return;
    _limpar();
    auto* margins = new QVBoxLayout(corpo);
    margins->setContentsMargins(16, 16, 16, 16);
    QWidget* column = column_frame(corpo);
    margins->addWidget(column);
    auto* rows = new Column(column);
    card_.column = column;
    card_.rows = rows;
    const RowContext r{column, fonts_, card_measures(geometry_.W, geometry_.H), &card_.fit};

    rows->add(_logo(column), 0, true);
    rows->add(tag_row(r, diag), 16);
    // The new photo replaces the old one only now that the row that showed it is gone.
    _img = _carregar_foto(prod);
    if (!_img.isNull()) {
        const PhotoRow photo = photo_row(r, _img);
        card_.photo = photo.frame;
        card_.photo_image = photo.image;
        rows->add(photo.frame, 14);
    }
    card_.name = name_row(r, prod);
    rows->add(card_.name, 16);
    const std::string price = price_text(prod);
    if (!price.empty()) rows->add(price_row(r, price), 6);
    if (has_message(prod)) {
        const MessageRow message = message_row(r, prod);
        card_.message = message.text;
        rows->add(message.row, 14);
    }
    const std::string cod = companion_code(prod);
    // The code is captured now: the press adds what this card showed.
    if (!cod.empty() && !diag)
        rows->add(add_button_row(r, price, [this, cod] { _click(cod); }), 16);
    rows->add(spacer_row(r), 0, false, true);
    if (has_code_line(prod)) rows->add(code_row(r, prod), 0);

    if (card_.photo) {
        const qreal dpr = ratio();
        const int box_w = photo_box(geometry_.W, geometry_.H).width();
        _img = make_room_with_photo(card_, _img, r.measures, [&](int height) {
            return load_photo_for_screen(prod, ctx_.base_dir, QSize(box_w, height), dpr);
        });
    }
    give_up_lines(card_, r.measures);
    margins->activate();
}

void Panel::_click(const std::string& cod) {
    if (ctx_.add) ctx_.add(cod);
}

QImage Panel::_carregar_foto(const Produto& prod) const {
    const QSize box = photo_box(geometry_.W, geometry_.H);
    const qreal dpr = ratio();
    // Decoded ahead when it was worth it and still is what the entry's source gives.
    QImage img = preparation_->prepared(prod, config().get(), box, dpr);
    if (!img.isNull()) return img;
    return load_photo_for_screen(prod, ctx_.base_dir, box, dpr);
}

void Panel::prepare_photos() {
    if (!root_) return;
    preparation_->prepare(config(), photo_box(geometry_.W, geometry_.H), ratio());
}

// --- Showing and hiding ----------------------------------------------------------------------

void Panel::mostrar(const Produto& prod, bool diag) {
    if (!root_) return;
    // The screen as it is now: a resolution or a monitor changed after the start moves the card
    // with it. With none on, this show shows nothing (and a card still up goes: it is on nothing).
    const std::optional<QRect> screen = screen_now();
    if (!screen) {
        esconder();
        return;
    }
    set_geometry(*screen);
    preparation_->showing();
    _cancelar_timers();
    held_ = false;
    _render(prod, diag);
    const Geometry& g = geometry_;
    root_->resize(g.W, g.H);
    root_->move(g.x_out, g.y);  // just beyond the right edge
    clip_to_screen(g.x_out);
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

// --- The slide, the bar and the tone ---------------------------------------------------------

void Panel::_anim_entrada(int x) {
    if (!root_) return;
    const Geometry& g = geometry_;
    const int distance = g.x_out - g.x_final;
    const int step = std::max(12, distance / 14);
    const int next_x = std::max(g.x_final, x - step);
    // Moved first, then uncovered: the part already shown lies further left, on the screen.
    root_->move(next_x, g.y);
    clip_to_screen(next_x);
    if (next_x > g.x_final)
        timer_ids_._anim_id =
            timers().schedule(SLIDE_MS, [this, next_x] { _anim_entrada(next_x); });
    else
        timer_ids_._anim_id = 0;
}

void Panel::clip_to_screen(int x) {
    // The part beyond the screen's right edge is cut away rather than left to lie off screen:
    // a monitor beside the primary one would show it sliding across. The cut is the native
    // window's alone: a widget's mask would also clip its painting, and the columns the slide
    // uncovers would then show what they held at the card before.
    QWindow* native = root_->windowHandle();
    if (!native) return;
    const Geometry& g = geometry_;
    const Span part = on_screen_part(g, x);
    if (part.left == 0 && part.width == g.W)
        native->setMask(QRegion());
    else if (part.width > 0)
        native->setMask(QRegion(part.left, 0, part.width, g.H));
    else
        native->setMask(QRegion(-1, 0, 1, 1));  // nothing of the window: an empty mask is none
}

void Panel::_anim_barra(double frac) {
    BarHolder* holder = frames().barholder;
    if (!holder) return;
    frac = std::max(0.0, frac);
    bar_fraction_ = frac;
    holder->set_fraction(frac);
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

// --- The demo --------------------------------------------------------------------------------

void Panel::_demo() {
    const ConfigPtr cfg = config();
    const Produto prod = cfg->produtos.empty() ? sample() : cfg->produtos.in_order().front().second;
    mostrar(prod, false);
    // Not one of the three timers of a show: neither a hide nor another show postpones the end.
    demo_end_id_ = timers().schedule(config()->auto_fecha + 1500, [this] {
        demo_end_id_ = 0;
        _cancelar_timers();
        delete root_.data();  // ends the GUI loop
    });
}

}  // namespace brivatag
