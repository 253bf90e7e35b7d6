#pragma once
// What the end-to-end tests read of the panel from outside: a window's geometry on the screen,
// a screenshot, and the place of the card's add button on it.

#include <string>
#include <vector>

#include "tests/support/x_session.h"

namespace brivatag {

struct WindowGeometry {
    int x = -1, y = -1, w = -1, h = -1;
};

// Where `window` (an X window id) lies on the screen; all -1 when it cannot be read.
WindowGeometry window_geometry(XSession& x, const std::string& window);

// A screenshot: its width, height and RGB bytes.
struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    // The colour at (x, y) as 0xRRGGBB.
    unsigned long at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * w + x) * 3;
        return rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2];
    }
    bool contains(const WindowGeometry& g) const {
        return g.x >= 0 && g.y >= 0 && g.x + g.w <= w && g.y + g.h <= h;
    }
};

// Takes a screenshot of the whole screen through the file `shot` (a PPM file). False when none
// could be taken.
bool take_screenshot(XSession& x, const std::string& shot, Picture& pic);

// The card's column in the panel resting at `panel`: the panel less its 8-px strip and 6-px bar
// holder and 16 px of margin all round. `scale` is the display's scale (1.5 at 150 %): the
// panel's sizes grow with it.
WindowGeometry card_column(const WindowGeometry& panel, double scale = 1.0);

// The colours of `area` of `pic`, row after row; empty when the area is not all on it.
std::vector<unsigned long> pixels_of(const Picture& pic, const WindowGeometry& area);

// The card's column once it is painted and still: screenshots (through `shot`) until two in a row
// show it the same, within `seconds`. Empty when it never held still.
std::vector<unsigned long> still_card(XSession& x, const std::string& shot,
                                      const WindowGeometry& panel, double scale, int seconds = 10);

// The card's add button in the panel resting at `panel`: the card's only red band taller than
// 30 px (the tag band above it is about 20 px), sampled at the card column's edges, where no text
// lies.
struct RedBand {
    int top = -1, bottom = -1;  // its first and last rows on the screen
    int left = -1, right = -1;  // the card column's edges, where it was sampled
};
bool find_add_band(const Picture& pic, const WindowGeometry& panel, double scale, RedBand& band);

// Finds the add button on a fresh screenshot (through `shot`); its centre goes to bx, by.
bool find_add_button(XSession& x, const std::string& shot, const WindowGeometry& panel, int& bx,
                     int& by, double scale = 1.0);

}  // namespace brivatag
