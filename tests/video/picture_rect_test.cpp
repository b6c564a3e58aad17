// Where the frame lands in a client area of another size, for each scale setting.
#include <gtest/gtest.h>

#include "video/picture_rect.h"

namespace kbz {
namespace {

// The expected rectangles show the rules: a wide area with aspect scales 640x480 by 1080/480,
// giving 1440 wide with 240-pixel bars. Integer uses the smaller whole ratio, here 2, so 1280x960
// sits at 320,60. Sizes round down before centring, so 3x2 in 100x100 becomes 66 tall at top 17.
TEST(PictureRect, FitsTheFrameByScaleMode) {
  using platform::ScreenRect;
  // The area and picture rectangles are right- and bottom-exclusive, as the stretch case shows by
  // giving back the area itself.
  struct Case {
    const char* name;
    ScreenRect area;
    int32_t w, h;
    ScaleMode mode;
    ScreenRect picture;
  } cases[] = {
      {"stretch fills the area", {10, 20, 810, 520}, 320, 240, ScaleMode::Stretch, {10, 20, 810, 520}},
      {"same size, aspect", {0, 0, 320, 240}, 320, 240, ScaleMode::Aspect, {0, 0, 320, 240}},
      {"same size, integer", {5, 5, 325, 245}, 320, 240, ScaleMode::Integer, {5, 5, 325, 245}},
      {"wide area: bars left and right", {0, 0, 1920, 1080}, 640, 480, ScaleMode::Aspect, {240, 0, 1680, 1080}},
      {"tall area: bars above and below", {0, 0, 320, 240}, 100, 50, ScaleMode::Aspect, {0, 40, 320, 200}},
      {"rounded down, centred", {0, 0, 100, 100}, 3, 2, ScaleMode::Aspect, {0, 17, 100, 83}},
      {"offset area", {100, 50, 420, 290}, 100, 50, ScaleMode::Aspect, {100, 90, 420, 250}},
      {"integer 2x of 640x480 in 1920x1080", {0, 0, 1920, 1080}, 640, 480, ScaleMode::Integer, {320, 60, 1600, 1020}},
      {"integer 3x, odd margins", {0, 0, 320, 240}, 100, 50, ScaleMode::Integer, {10, 45, 310, 195}},
      {"integer limited by height", {0, 0, 1000, 100}, 30, 30, ScaleMode::Integer, {455, 5, 545, 95}},
      {"integer: too small for 1x falls back to aspect",
       {0, 0, 300, 200},
       640,
       480,
       ScaleMode::Integer,
       {17, 0, 283, 200}},
      {"empty area unchanged", {5, 5, 5, 100}, 640, 480, ScaleMode::Aspect, {5, 5, 5, 100}},
      {"empty frame unchanged", {0, 0, 640, 480}, 0, 480, ScaleMode::Integer, {0, 0, 640, 480}},
      {"thin picture keeps a pixel", {0, 0, 1000, 1}, 1, 1000, ScaleMode::Aspect, {499, 0, 500, 1}},
  };
  // Each side is checked on its own, and the case name tags any failure, so one run reports every
  // mismatch.
  for (const Case& c : cases) {
    const ScreenRect r = FitPicture(c.area, c.w, c.h, c.mode);
    EXPECT_EQ(r.left, c.picture.left) << c.name;
    EXPECT_EQ(r.top, c.picture.top) << c.name;
    EXPECT_EQ(r.right, c.picture.right) << c.name;
    EXPECT_EQ(r.bottom, c.picture.bottom) << c.name;
  }
}

}  // namespace
}  // namespace kbz
