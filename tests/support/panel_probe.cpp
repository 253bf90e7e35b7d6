/*
 * Measures a panel on a live X display by running command-line tools through XSession and scanning
 * what they give back. Window geometry is parsed from xdotool's text, and screenshots pass through
 * a PPM file into a Picture. The card column, worked out from the panel's rectangle and the
 * display scale, decides which pixels the stillness check compares and where the button search
 * samples for red.
 */
#include "tests/support/panel_probe.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace brivatag {

WindowGeometry window_geometry(XSession& x, const std::string& window) {
    WindowGeometry g;
    std::istringstream out(x.run({"xdotool", "getwindowgeometry", "--shell", window}));
    for (std::string line; std::getline(out, line);) {
        // The output is one NAME=number a line, such as WIDTH=400. Other lines are passed over,
        // and a field that is not reported keeps its -1.
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const int v = std::atoi(line.c_str() + eq + 1);
        const std::string k = line.substr(0, eq);
        if (k == "X") g.x = v;
        if (k == "Y") g.y = v;
        if (k == "WIDTH") g.w = v;
        if (k == "HEIGHT") g.h = v;
    }
    return g;
}

namespace {

// A binary PPM (P6, 8 bits a channel).
bool read_ppm(const std::string& path, Picture& p) {
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    // Picture::at reads one byte a channel, so a maximum other than 255 is refused.
    if (!(f >> magic >> p.w >> p.h >> maxval) || magic != "P6" || maxval != 255) return false;
    f.get();  // the one white space character after the header
    p.rgb.resize(static_cast<size_t>(p.w) * p.h * 3);
    return static_cast<bool>(f.read(reinterpret_cast<char*>(p.rgb.data()), p.rgb.size()));
}

}  // namespace

bool take_screenshot(XSession& x, const std::string& shot, Picture& pic) {
    x.run({"import", "-window", "root", "-depth", "8", shot});
    return read_ppm(shot, pic);
}

namespace {

int scaled(int logical, double scale) {
    // Rounds to the nearest pixel, halves up: 30 at 1.25 is 37.5 and gives 38.
    return static_cast<int>(logical * scale + 0.5);
}

}  // namespace

WindowGeometry card_column(const WindowGeometry& panel, double scale) {
    WindowGeometry c;
    c.x = panel.x + scaled(8 + 16, scale);
    c.y = panel.y + scaled(16, scale);
    // Right edge less left edge. A panel at x 100, 400 wide, at scale 1 has its column from 124 to
    // 478, so the width is 354.
    c.w = panel.x + panel.w - scaled(6 + 16, scale) - c.x;
    c.h = panel.h - 2 * scaled(16, scale);
    return c;
}

std::vector<unsigned long> pixels_of(const Picture& pic, const WindowGeometry& area) {
    std::vector<unsigned long> out;
    // A panel narrower than its margins gives a negative width, which `contains` can let through
    // and which would turn into a huge reserve.
    if (!pic.contains(area) || area.w <= 0 || area.h <= 0) return out;
    out.reserve(static_cast<size_t>(area.w) * area.h);
    for (int y = area.y; y < area.y + area.h; ++y)
        for (int x = area.x; x < area.x + area.w; ++x) out.push_back(pic.at(x, y));
    return out;
}

std::vector<unsigned long> still_card(XSession& x, const std::string& shot,
                                      const WindowGeometry& panel, double scale, int seconds) {
    const WindowGeometry column = card_column(panel, scale);
    std::vector<unsigned long> last;
    // Four rounds a second by the pause alone; the time the screenshots take comes on top of
    // `seconds`.
    for (int i = 0; i < seconds * 4; ++i) {
        Picture pic;
        if (!take_screenshot(x, shot, pic)) continue;
        std::vector<unsigned long> now = pixels_of(pic, column);
        // `last` starts empty, so without the first test an empty capture would pass as still.
        if (!now.empty() && now == last) return now;
        last = std::move(now);
        usleep(250 * 1000);
    }
    return {};
}

bool find_add_band(const Picture& pic, const WindowGeometry& panel, double scale, RedBand& band) {
    if (!pic.contains(panel)) return false;
    constexpr unsigned long red = 0xec3013;
    const WindowGeometry column = card_column(panel, scale);
    const int left = column.x, right = column.x + column.w;
    // A row counts when the eight pixels just inside each edge of the column are all exactly this
    // red.
    auto red_row = [&](int yy) {
        for (int dx = 1; dx <= 8; ++dx)
            if (pic.at(left + dx, yy) != red || pic.at(right - dx, yy) != red) return false;
        return true;
    };
    const int tallest_tag = scaled(30, scale);
    for (int yy = panel.y, run = 0; yy < panel.y + panel.h; ++yy) {
        run = red_row(yy) ? run + 1 : 0;
        // Fires on the row where the run first reaches the limit. At scale 1, a band on rows 100
        // to 139 is caught at row 129, which puts the top at 129 - 30 + 1 = 100; the loop below
        // then carries the bottom on to 139.
        if (run != tallest_tag) continue;
        band.top = yy - run + 1;
        band.bottom = yy;
        while (band.bottom + 1 < panel.y + panel.h && red_row(band.bottom + 1)) ++band.bottom;
        band.left = left;
        band.right = right;
        return true;
    }
    return false;
}

bool find_add_button(XSession& x, const std::string& shot, const WindowGeometry& panel, int& bx,
                     int& by, double scale) {
    Picture pic;
    RedBand band;
    if (!take_screenshot(x, shot, pic) || !find_add_band(pic, panel, scale, band)) return false;
    bx = (band.left + band.right) / 2;
    by = (band.top + band.bottom) / 2;
    return true;
}

}  // namespace brivatag
