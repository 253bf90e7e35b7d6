#pragma once
// Shared by the panel's tests: one QApplication per process, timers advanced by hand, and
// entries built in a line.

#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "json/json.h"
#include "panel/panel.h"

namespace brivatag::test {

// The process's QApplication (offscreen unless the environment names a platform).
QApplication& qt_app();

// Registers the bundled brand fonts, as the program does, so that cards are measured in them.
void load_brand_fonts();

// A TimerSource that only moves when the test says so.
class FakeTimers : public TimerSource {
  public:
    Handle schedule(int ms, std::function<void()> fn) override;
    void cancel(Handle h) override { pending_.erase(h); }

    // Runs, in due order, every timer due within `ms` from now (also those scheduled meanwhile).
    void advance(int ms);
    // Runs the earliest pending timer; false when none is left.
    bool fire_next();
    bool is_pending(Handle h) const { return pending_.count(h) != 0; }
    std::size_t count_pending() const { return pending_.size(); }
    long now() const { return now_; }

  private:
    struct Pending {
        long when;
        std::function<void()> fn;
    };
    long now_ = 0;
    Handle next_handle_ = 1;
    std::map<Handle, Pending> pending_;
};

// An entry from (key, value) pairs.
Produto entry(std::vector<std::pair<std::string, Json>> members);
// Every pixel its own colour, so that a check can tell which source pixel was kept; made in
// `format` from 8-bit colour.
QImage pattern(int w, int h, QImage::Format format = QImage::Format_RGB32);
// `img` in the file format `format` ("PNG", "jpeg").
QByteArray encoded(const QImage& img, const char* format);

inline Json txt(const std::string& s) {
    return Json::string(s);
}

// Whether any of the panel's three timers is pending.
// A single step of a show, called on its own.
struct PanelTestAccess {
    static void render(Panel& p, const Produto& prod, bool diag) { p._render(prod, diag); }
    static void bar(Panel& p, double frac) { p._anim_barra(frac); }
};

inline bool any_timer(const Panel& p) {
    const ShowTimers& t = p.timer_ids();
    return t._fechar_id != 0 || t._bar_id != 0 || t._anim_id != 0;
}

QColor background_of(const QWidget* w);
QColor text_colour(const QWidget* w);

}  // namespace brivatag::test
