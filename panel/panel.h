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
    // The screen's size and position; a size of 0: the primary screen's. Tests set them to try
    // other screens.
    int screen_w = 0;
    int screen_h = 0;
    int screen_x = 0;
    int screen_y = 0;
};

// Registers the three brand fonts of `font_dir` for this process only; missing or refused
// files are skipped.
void _carregar_fontes(const std::string& font_dir);

// A font of `family` at `pt` points, or of `fallback` when the toolkit resolves another family.
QFont ft(const QString& family, int pt, const QString& fallback);

// Where the panel lies on a screen of `sw` x `sh` whose top left corner is at (x0, y0) of the
// desktop (with several monitors the primary one need not start at (0, 0)): its size `W` x `H`,
// `x_out` just beyond the screen's right edge, where a show starts, its resting left edge
// `x_final` a `margin` away from the right edge, and its top `y`. Whole pixels, in the desktop's
// coordinates.
struct Geometry {
    int sw = 0, sh = 0, W = 0, H = 0, margin = 0, x_out = 0, x_final = 0, y = 0;
};
Geometry compute_geometry(int sw, int sh, int x0 = 0, int y0 = 0);

// The card's six fonts.
struct CardFonts {
    QFont f_word, f_nome, f_price, f_msg, f_lbl, f_cod;
};

// The fixed frames: the left strip, the countdown bar's holder with the bar inside, and the body
// `corpo` that holds the card.
struct Frames {
    QPointer<QWidget> strip, barholder, bar, corpo;
};

// The three timers of a show, each cancelled through its handle; 0 when it is not pending.
struct ShowTimers {
    TimerSource::Handle _fechar_id = 0;  // the auto-close
    TimerSource::Handle _bar_id = 0;     // the countdown bar's next step
    TimerSource::Handle _anim_id = 0;    // the slide's next move
};

// The photo of `prod` scaled to fit a panel of `W` x `H`, or a null image: the embedded photo
// (`foto_data`), else the file `foto` in fotos/ of `base_dir`.
QImage load_photo(const Produto& prod, const std::string& base_dir, int W, int H);
// Why one of those gave no image.
enum class PhotoProblem {
    None,            // it gave one
    Absent,          // the key is not there
    NotText,         // the key's value is not a text
    NotDataAddress,  // foto_data is not a data:image address with a comma
    NotBase64,       // foto_data's data is not base64
    OutsideFotos,    // foto names a place outside fotos/
    Missing,         // no such file in fotos/
    NotAFile,        // a folder or another kind of entry
    TooLarge,        // over the size a product photo can have (64 MB)
    Unreadable,      // the file cannot be opened
    Undecodable,     // the bytes are not an image the program reads
};
// What a photo weighs against what the card shows of it: its size as written, its bytes (decoded
// from base64 for an embedded one) and its format ("png", "jpeg", ...).
struct PhotoWeight {
    QSize size;
    qint64 bytes = 0;
    QByteArray format;
};
// The photos as the card of a 1920 x 1080 screen shows them (the largest it shows a photo):
// what `--check` decodes at.
QSize card_photo_box();
QImage embedded_photo(const Produto& prod, PhotoProblem* problem = nullptr,
                      PhotoWeight* weight = nullptr);
QImage photo_file(const Produto& prod, const std::string& base_dir,
                  PhotoProblem* problem = nullptr);
// Keeps the pixels of columns and rows 0, f, 2f, ...; the image itself when f <= 1.
QImage subsample(const QImage& img, int f);
// Whether `name` names a place inside fotos/ (relative, no drive, no "..").
bool photo_name_is_safe(const std::string& name);
// The code the card's add button types into the POS: `codadd` as text, trimmed; empty when the
// card has no button.
std::string companion_code(const Produto& prod);

// Whether `text` (UTF-8) holds a control character (Unicode Cc) or a line or paragraph
// separator.
bool has_control_character(std::string_view text);
// Unicode Cc, and the line and paragraph separators: what must never reach the POS as a key.
bool is_control_character(char32_t c);
// The first such character of `text` (UTF-8), or 0.
char32_t first_control_character(std::string_view text);
// The most characters of `font` that a box of `width_px` x `height_px` could ever show (a single
// line for a height of 0): laying out a text costs its whole length, also what is cut off.
std::size_t card_text_limit(int width_px, int height_px, const QFont& font);
// `text` cut after `max_chars` characters (code points), never inside one.
std::string_view cut_for_card(std::string_view text, std::size_t max_chars);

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

    // What the operations above leave behind, for reading.
    const Geometry& geometry() const { return geometry_; }
    const CardFonts& fonts() const { return fonts_; }
    const Frames& frames() const { return frames_; }
    const ShowTimers& timer_ids() const { return timer_ids_; }
    const QImage& image() const { return _img; }  // the current card's photo; null when none
    double bar_fraction() const { return bar_fraction_; }
    // The rows of the current card, top to bottom (empty before the first render).
    std::vector<QWidget*> rows() const;

  private:
    ConfigPtr config() const;
    TimerSource& timers() const { return *timer_source_; }

    PanelContext ctx_;
    std::unique_ptr<QtTimerSource> own_timers_;
    TimerSource* timer_source_ = nullptr;
    QPointer<QWidget> root_;
    // Written once during construction.
    Geometry geometry_;
    CardFonts fonts_;
    Frames frames_;
    // Written by the operations above.
    QImage _img;  // the current card's photo; null when it has none
    ShowTimers timer_ids_;
    TimerSource::Handle demo_end_id_ = 0;  // the demo's end, outside the three above
    QPointer<QWidget> column_;
    double bar_fraction_ = 1.0;
    ToneGate tone_gate_;
};

}  // namespace brivatag
