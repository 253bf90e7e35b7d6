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
        EXPECT_EQ(g.x_out, c.sw);
    }
}

TEST(Geometry, PlacedOnTheScreenByItsOrigin) {
    // A primary screen right of a 1920-wide one, and one left of and above the desktop's origin.
    const Geometry right = compute_geometry(1920, 1080, 1920, 0);
    EXPECT_EQ(right.x_out, 3840);
    EXPECT_EQ(right.x_final, 3433);
    EXPECT_EQ(right.y, 162);
    const Geometry left = compute_geometry(1366, 768, -1366, -200);
    EXPECT_EQ(left.x_out, 0);
    EXPECT_EQ(left.x_final, -316);
    EXPECT_EQ(left.y, -85);
    EXPECT_EQ(left.W, 300);  // sizes come from the screen's size alone
    EXPECT_EQ(left.H, 537);
}

}  // namespace
}  // namespace brivatag
