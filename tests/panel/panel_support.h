#pragma once
// Shared by the panel's tests: one QApplication per process, timers on the fake clock, and
// entries built in a line.

#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "json/json.h"
#include "panel/panel.h"
#include "tests/support/fake_timers.h"

namespace brivatag::test {

// The process's QApplication (offscreen unless the environment names a platform).
QApplication& qt_app();

// Registers the bundled brand fonts, as the program does, so that cards are measured in them.
void load_brand_fonts();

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
    static void clip(Panel& p, int x) { p.clip_to_screen(x); }
};

inline bool any_timer(const Panel& p) {
    const ShowTimers& t = p.timer_ids();
    return t._fechar_id != 0 || t._bar_id != 0 || t._anim_id != 0;
}

QColor background_of(const QWidget* w);
QColor text_colour(const QWidget* w);

}  // namespace brivatag::test
