#pragma once
// Where the panel lies on a screen.

namespace brivatag {

// Where the panel lies on a screen of `sw` x `sh` whose top left corner is at (x0, y0) of the
// desktop (with several monitors the primary one need not start at (0, 0)): its size `W` x `H`,
// `x_out` just beyond the screen's right edge, where a show starts, its resting left edge
// `x_final` a `margin` away from the right edge, and its top `y`. Whole pixels, in the desktop's
// coordinates.
struct Geometry {
    int sw = 0, sh = 0, W = 0, H = 0, margin = 0, x_out = 0, x_final = 0, y = 0;
};
Geometry compute_geometry(int sw, int sh, int x0 = 0, int y0 = 0);

// The columns of the panel, its left edge at `x`, that lie on its screen: [left, left + width) of
// the panel's own columns; a width of 0 when none does. Beside the screen there may be another
// monitor, on which the slide-in must not be seen.
struct Span {
    int left = 0, width = 0;
};
Span on_screen_part(const Geometry& g, int x);

}  // namespace brivatag
