// The panel's geometry on the screens that matter.

#include <gtest/gtest.h>

#include "panel/panel.h"

namespace brivatag {
namespace {

struct Case {
    int sw, sh, W, H, margin, x_final, y;
};

TEST(Geometry, DoubleProductsTruncated) {
    // 1280x720 and 2560x1440: 0.7 as a double gives 503 and 1007, not 504 and 1008.
    const Case cases[] = {
        {1920, 1080, 384, 756, 23, 1513, 162},  {1366, 768, 300, 537, 16, 1050, 115},
        {1280, 720, 300, 503, 15, 965, 108},    {800, 600, 300, 420, 10, 490, 90},
        {3840, 2160, 768, 1512, 46, 3026, 324}, {2560, 1440, 512, 1007, 30, 2018, 216},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh));
        const Geometry g = compute_geometry(c.sw, c.sh);
        EXPECT_EQ(g.W, c.W);
        EXPECT_EQ(g.H, c.H);
        EXPECT_EQ(g.margin, c.margin);
        EXPECT_EQ(g.x_final, c.x_final);
        EXPECT_EQ(g.y, c.y);
    }
}

}  // namespace
}  // namespace brivatag
