#pragma once
// What the panel is given by its owner: the settings, the add button's action, the timers,
// the tone and the screen.

#include <QRect>
#include <functional>
#include <optional>
#include <string>

#include "catalogue/config.h"
#include "panel/timer_source.h"

namespace brivatag {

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
    // The screen a show places the card on, read at every show: its rectangle on the desktop, or
    // nothing when no screen is on. Empty: the primary screen as it is then (primary_screen_now).
    std::function<std::optional<QRect>()> screen;
    // A fixed screen's size and position, when `screen` is empty; a size of 0: none. Tests set
    // them to try other screens.
    int screen_w = 0;
    int screen_h = 0;
    int screen_x = 0;
    int screen_y = 0;
    // Device pixels to a logical one (1.5 at 150 %); 0: the window's own. A preview draws the
    // cards of several scales in one process.
    double device_pixel_ratio = 0;
};

}  // namespace brivatag
