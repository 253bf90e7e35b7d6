#pragma once
// The alert panel: the borderless side window, its fonts and fixed frames, the product card,
// showing, hiding, the slide-in and countdown animations, the tone and the demo display.
// Everything here runs on the GUI thread, except the tone's own short-lived thread.

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/config.h"

namespace brivatag {

// Single-shot GUI timers with cancellable handles; the real one uses Qt timers on the GUI
// thread, tests use a fake they advance by hand.
class TimerSource {
  public:
    using Handle = std::uint64_t;
    virtual ~TimerSource() = default;
    virtual Handle schedule(int ms, std::function<void()> fn) = 0;  // never 0
    // A handle that fired or is firing: nothing happens.
    virtual void cancel(Handle h) = 0;
};

struct PanelContext {
    std::function<ConfigPtr()> snapshot;          // the current settings snapshot
    std::function<void(const std::string&)> add;  // the add button's press
    std::string base_dir;                         // data folder (fotos/ lies in it)
    bool has_sound = false;                       // HAS_SOUND
    TimerSource* timers = nullptr;                // nullptr: the real Qt timers
    // The tone starter; empty: `tone` through the panel's ToneGate.
    std::function<void()> beep;
    // Plays one tone, holding its caller for its length; empty: the platform's tone.
    std::function<void()> tone;
    // The screen size; 0: the primary screen's. Tests set it to try other screens.
    int screen_w = 0;
    int screen_h = 0;
};

// Registers the three brand fonts of `font_dir` for this process only; missing or refused
// files are skipped.
void _carregar_fontes(const std::string& font_dir);

// A font of `family` at `pt` points, or of `fallback` when the toolkit resolves another family.
QFont ft(const QString& family, int pt, const QString& fallback);

struct Geometry {
    int sw, sh, W, H, margin, x_final, y;
};
Geometry compute_geometry(int sw, int sh);

// The photo of `prod` scaled to fit a panel of `W` x `H`, or a null image.
QImage load_photo(const Produto& prod, const std::string& base_dir, int W, int H);
// Keeps the pixels of columns and rows 0, f, 2f, ...; the image itself when f <= 1.
QImage subsample(const QImage& img, int f);
// Whether `foto` names a place inside fotos/ (relative, no drive, no "..").
bool photo_name_is_safe(const std::string& foto);

// Whether `texto` (UTF-8) holds a control character (Unicode Cc) or a line or paragraph
// separator.
bool has_control_character(std::string_view texto);
// The most characters of `font` that a box of `width_px` x `height_px` could ever show (a single
// line for a height of 0): laying out a text costs its whole length, also what is cut off.
std::size_t card_text_limit(int width_px, int height_px, const QFont& font);
// `texto` cut after `max_chars` characters (code points), never inside one.
std::string_view cut_for_card(std::string_view texto, std::size_t max_chars);

// At most one tone at a time: a tone asked for while one plays is dropped, so fast scanning
// never piles up threads waiting for the sound device.
class ToneGate {
  public:
    // Runs `play` on a short-lived thread of its own unless a tone is playing; false when the
    // tone was dropped.
    bool start(std::function<void()> play);
    bool playing() const;

  private:
    std::shared_ptr<std::atomic<bool>> busy_ = std::make_shared<std::atomic<bool>>(false);
};

class QtTimerSource;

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
    void _demo();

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

    // The rows of the current card, top to bottom (empty before the first render).
    std::vector<QWidget*> rows() const;
    double bar_fraction() const { return bar_fraction_; }

    // Written during construction (geometry, fonts, frames) or by the operations above; read
    // by tests.
    int sw = 0, sh = 0, W = 0, H = 0, margin = 0, x_final = 0, y = 0;
    QFont f_word, f_nome, f_price, f_msg, f_lbl, f_cod;
    QPointer<QWidget> strip, barholder, bar, corpo;
    QImage _img;  // the current card's photo; null when it has none
    TimerSource::Handle _fechar_id = 0, _bar_id = 0, _anim_id = 0;
    TimerSource::Handle demo_end_id_ = 0;  // the demo's end, outside the registry

  private:
    ConfigPtr config() const;
    TimerSource& timers() const { return *timers_; }

    PanelContext ctx_;
    std::unique_ptr<QtTimerSource> own_timers_;
    TimerSource* timers_ = nullptr;
    QPointer<QWidget> root_;
    QPointer<QWidget> column_;
    double bar_fraction_ = 1.0;
    ToneGate tone_gate_;
};

}  // namespace brivatag
