#include "tests/support/panel_probe.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace brivatag {

WindowGeometry window_geometry(XSession& x, const std::string& window) {
    WindowGeometry g;
    std::istringstream out(x.run({"xdotool", "getwindowgeometry", "--shell", window}));
    for (std::string line; std::getline(out, line);) {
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

// A binary PPM (P6, 8 bits a channel) as its width, height and RGB bytes.
struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    unsigned long at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * w + x) * 3;
        return rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2];
    }
};

bool read_ppm(const std::string& path, Picture& p) {
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    if (!(f >> magic >> p.w >> p.h >> maxval) || magic != "P6" || maxval != 255) return false;
    f.get();  // the one white space character after the header
    p.rgb.resize(static_cast<size_t>(p.w) * p.h * 3);
    return static_cast<bool>(f.read(reinterpret_cast<char*>(p.rgb.data()), p.rgb.size()));
}

}  // namespace

bool find_add_button(XSession& x, const std::string& shot, const WindowGeometry& panel, int& bx,
                     int& by) {
    x.run({"import", "-window", "root", "-depth", "8", shot});
    Picture pic;
    if (!read_ppm(shot, pic) || panel.x < 0 || panel.x + panel.w > pic.w ||
        panel.y + panel.h > pic.h)
        return false;
    constexpr unsigned long red = 0xec3013;
    // The card's column: the panel less its 8-px strip and 6-px bar holder, less 16 px of margin.
    const int left = panel.x + 8 + 16, right = panel.x + panel.w - 6 - 16;
    auto red_row = [&](int yy) {
        for (int dx = 1; dx <= 8; ++dx)
            if (pic.at(left + dx, yy) != red || pic.at(right - dx, yy) != red) return false;
        return true;
    };
    for (int yy = panel.y, run = 0; yy < panel.y + panel.h; ++yy) {
        run = red_row(yy) ? run + 1 : 0;
        if (run == 30) {
            bx = (left + right) / 2;
            by = yy - 15;
            return true;
        }
    }
    return false;
}

}  // namespace brivatag
