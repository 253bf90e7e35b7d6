#pragma once
// What the end-to-end tests read of the panel from outside: a window's geometry on the screen,
// and the place of the card's add button on a screenshot.

#include <string>

#include "tests/support/x_session.h"

namespace brivatag {

struct WindowGeometry {
    int x = -1, y = -1, w = -1, h = -1;
};

// Where `window` (an X window id) lies on the screen; all -1 when it cannot be read.
WindowGeometry window_geometry(XSession& x, const std::string& window);

// Finds the add button of the card in the panel resting at `panel` on a screenshot saved as
// `shot` (a PPM file): the card's only red band taller than 30 px (the tag band above it is about
// 20 px), sampled at the card column's edges, where no text lies. Its centre goes to bx, by.
bool find_add_button(XSession& x, const std::string& shot, const WindowGeometry& panel, int& bx,
                     int& by);

}  // namespace brivatag
