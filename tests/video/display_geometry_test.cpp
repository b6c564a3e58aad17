// The SDL2 window arithmetic: where the outer window goes, depths, and sizes on high-DPI screens.
#include <gtest/gtest.h>

#include "platform/sdl/display_geometry.h"

namespace kbz::platform {
namespace {

TEST(WindowGeometry, CentresTheOuterWindowAndLiftsATallOne) {
  struct Case {
    int32_t sw, sh, ow, oh, caption, x, y;
  };
  const Case cases[] = {
      {1920, 1080, 656, 518, 23, 632, 281},  {1920, 1080, 657, 519, 23, 631, 280},  // odd differences truncate
      {800, 600, 1000, 900, 24, -100, -162},                                        // -150 lowered by 12
      {800, 600, 1000, 601, 24, -100, 0},    // -0.5 truncates to 0: not negative, not lowered
      {800, 600, 1000, 603, 25, -100, -13},  // -1 lowered by 12
  };
  for (const Case& c : cases) {
    const WindowPosition p = CentreOuterWindow(c.sw, c.sh, c.ow, c.oh, c.caption);
    EXPECT_EQ(p.x, c.x) << c.ow << "x" << c.oh;
    EXPECT_EQ(p.y, c.y) << c.ow << "x" << c.oh;
  }
}

TEST(WindowGeometry, DepthsAndHighDpiSizes) {
  EXPECT_EQ(DepthFromBytesPerPixel(4), 32);
  EXPECT_EQ(DepthFromBytesPerPixel(3), 24);
  EXPECT_EQ(DepthFromBytesPerPixel(2), 16);
  EXPECT_EQ(DepthFromBytesPerPixel(1), 0);
  EXPECT_EQ(PointsForPixels(640, 640, 1280), 320);  // scale 2
  EXPECT_EQ(PointsForPixels(640, 100, 150), 427);   // scale 1.5, rounded
  EXPECT_EQ(PointsForPixels(640, 640, 640), 640);
  EXPECT_EQ(PointsForPixels(640, 0, 0), 640);
  EXPECT_EQ(PointsForPixels(1, 1, 4), 1);
}

}  // namespace
}  // namespace kbz::platform
