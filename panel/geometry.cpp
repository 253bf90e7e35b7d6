// The panel's geometry from the screen's size.

#include <algorithm>

#include "panel/geometry.h"

namespace brivatag {

// Products are taken in double precision and truncated: 720 x 0.7 is 503.99999999999994 and
// gives 503, which integer arithmetic (sh * 7 / 10) would not.
Geometry compute_geometry(int sw, int sh, int x0, int y0) {
    Geometry g{};
    g.sw = sw;
    g.sh = sh;
    g.W = std::max(static_cast<int>(sw * 0.2), 300);
    g.H = static_cast<int>(sh * 0.7);
    g.margin = std::max(static_cast<int>(sw * 0.012), 10);
    g.x_out = x0 + sw;
    g.x_final = g.x_out - g.W - g.margin;
    g.y = y0 + (sh - g.H) / 2;
    return g;
}

Span on_screen_part(const Geometry& g, int x) {
    const int screen_left = g.x_out - g.sw;
    const int left = std::max(x, screen_left);
    const int right = std::min(x + g.W, g.x_out);
    if (right <= left) return {};
    return {left - x, right - left};
}

}  // namespace brivatag
