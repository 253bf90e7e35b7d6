#pragma once
// The alert panel: the borderless side window, its fonts and fixed frames, the product card,
// showing, hiding, the slide-in and countdown animations, the tone and the demo display.
// Everything here runs on the GUI thread, except the tone's own short-lived thread.

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/config.h"
#include "panel/card.h"
#include "panel/fonts.h"
#include "panel/geometry.h"
#include "panel/panel_context.h"
#include "panel/panel_window.h"
#include "panel/photo.h"
#include "panel/photo_preparation.h"
#include "panel/timer_source.h"
#include "panel/tone_gate.h"

namespace brivatag {

// The three timers of a show, each cancelled through its handle; 0 when it is not pending.
struct ShowTimers {
    TimerSource::Handle _fechar_id = 0;  // the auto-close
    TimerSource::Handle _bar_id = 0;     // the countdown bar's next step
    TimerSource::Handle _anim_id = 0;    // the slide's next move
};

class QtTimerSource;
namespace test {
struct PanelTestAccess;
}

class Panel {
  public:
    explicit Panel(PanelContext ctx);
    ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // The panel window; null once the demo has destroyed it.
    QWidget* root() const { return root_; }

    void mostrar(const Produto& prod, bool diag = false);
    void esconder();
    // Keeps the card up as it is until the next esconder or mostrar: its timers stop and a press
    // anywhere on it does nothing. A panel hidden at once would let the second press of a double
    // click fall through to the window beneath.
    void hold();
    bool held() const { return held_; }
    void _demo();
    // Has the photos of the current snapshot prepared at the card's size off the GUI thread, when
    // the snapshot is new (cheap otherwise: the tick calls it).
    void prepare_photos();

    // What the operations leave behind, for reading.
    const Geometry& geometry() const { return geometry_; }
    const CardFonts& fonts() const { return fonts_; }
    // The fixed frames; all null once the demo has destroyed the window.
    const Frames& frames() const;
    const ShowTimers& timer_ids() const { return timer_ids_; }
    const QImage& image() const { return _img; }  // the current card's photo; null when none
    double bar_fraction() const { return bar_fraction_; }
    // What the current card gave up to fit the panel.
    const CardFit& card_fit() const { return card_.fit; }
    const PhotoPreparation& photo_preparation() const { return *preparation_; }
    // The rows of the current card, top to bottom (empty before the first render).
    std::vector<QWidget*> rows() const;

  private:
    // The tests' way in to the steps of a show, one at a time.
    friend struct test::PanelTestAccess;

    void _montar();
    void _limpar();
    QWidget* _logo(QWidget* parent);
    QImage _carregar_foto(const Produto& prod) const;
    void _render(const Produto& prod, bool diag = false);
    void _click(const std::string& cod);
    void _anim_entrada(int x);
    void _anim_barra(double frac);
    void _beep();
    static void _beep_run();
    void _cancelar_timers();

    // The screen a show places the card on, as it is now; nothing when none is on.
    std::optional<QRect> screen_now() const;
    void set_geometry(const QRect& screen);
    // Cuts away what of the window, its left edge at `x`, lies beyond its screen.
    void clip_to_screen(int x);
    ConfigPtr config() const;
    qreal ratio() const;
    TimerSource& timers() const { return *timer_source_; }

    PanelContext ctx_;
    std::unique_ptr<QtTimerSource> own_timers_;
    TimerSource* timer_source_ = nullptr;
    QPointer<PanelWindow> root_;  // holds the fixed frames
    Geometry geometry_;  // from the screen as it was at the last show (at start, before any)
    CardFonts fonts_;    // written once during construction
    // Written by the operations above.
    QImage _img;  // the current card's photo; null when it has none
    ShowTimers timer_ids_;
    TimerSource::Handle demo_end_id_ = 0;  // the demo's end, outside the three above
    Card card_;                            // the rows of the card on show
    double bar_fraction_ = 1.0;
    bool held_ = false;
    ToneGate tone_gate_;
    // Last, so that its thread stops first.
    std::unique_ptr<PhotoPreparation> preparation_;
};

}  // namespace brivatag
