// The platform side of the display: the headless device (modes, depths, padded pitch, surface faults,
// what reaches the screen), the shared picture and PNG writer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image_file.h"
#include "platform/common/capture.h"
#include "platform/common/memory_surface.h"
#include "platform/display.h"
#include "platform/headless/headless_backend.h"
#include "support/run_host.h"

namespace kbz::platform {
namespace test = kbz::test;
namespace {

// Fixture for the headless device. The options, clock and window are declared before context_, so
// they exist when context_ is built from them. Tests change headless_ before calling Open so that
// the display created there sees the new modes, depths and faults.
class HeadlessDisplayTest : public ::testing::Test {
 protected:
  // Opens the device on a window of the given size; full screen sets the mode.
  void Open(int32_t width, int32_t height, bool windowed, int32_t depth = 32) {
    // Order of setup: check, open, set the cooperative level (exclusive only when full screen),
    // set the mode only when full screen, then create the surfaces. SetDisplayMode refuses without
    // exclusive mode.
    display_ = CreateHeadlessDisplay(context_);
    WindowDesc desc;
    desc.width = width;
    desc.height = height;
    desc.windowed = windowed;
    handle_ = window_.CreateMainWindow(desc);
    // A failed ASSERT here only returns from Open, so callers wrap Open in ASSERT_NO_FATAL_FAILURE
    // to stop the test too.
    ASSERT_EQ(display_->CheckAvailable(), Ok);
    ASSERT_EQ(display_->Open(), Ok);
    ASSERT_EQ(display_->SetCooperativeLevel(handle_, !windowed), Ok);
    if (!windowed) {
      ASSERT_EQ(display_->SetDisplayMode(width, height, depth), Ok);
    }
    ASSERT_EQ(display_->CreatePrimarySurface(&front_), Ok);
    ASSERT_EQ(display_->CreateBackSurface(width, height, &back_), Ok);
  }

  // Writes one row-major picture of width x height pixels of the back surface's depth.
  void Fill(const std::vector<uint8_t>& packed) {
    SurfaceLock lock;
    ASSERT_EQ(back_->Lock(&lock), Ok);
    // Bytes in one unpadded row; for example 3 pixels at depth 16 give 6. The pitch can be larger,
    // so the copy goes row by row instead of one memcpy.
    const int32_t row = back_->width() * back_->depth() / 8;
    for (int32_t y = 0; y < back_->height(); ++y)
      std::memcpy(lock.bits + y * lock.pitch, packed.data() + y * row, static_cast<size_t>(row));
    ASSERT_EQ(back_->Unlock(), Ok);
  }

  BackendOptions options_;
  HeadlessOptions headless_;
  HeadlessClock clock_;
  HeadlessWindow window_;
  HeadlessContext context_{options_, headless_, clock_, window_};
  std::unique_ptr<Display> display_;
  WindowHandle handle_ = nullptr;
  std::unique_ptr<Surface> front_, back_;
};

// A windowed back surface takes the desktop depth and a full-screen one the mode's depth. Each
// case reopens the fixture's device. The pitch must exceed the packed row. A second Lock is
// refused as busy, and a second Unlock as not locked.
TEST_F(HeadlessDisplayTest, BackSurfacesHaveTheDisplayDepthAndAPaddedPitch) {
  struct Case {
    bool windowed;
    int32_t desktop, mode, want;
  };
  for (const Case c : {Case{true, 32, 0, 32}, Case{true, 24, 0, 24}, Case{true, 16, 0, 16}, Case{false, 32, 24, 24},
                       Case{false, 24, 16, 16}}) {
    headless_.desktopDepth = c.desktop;
    // The only listed mode is 17x3 at the case's depth, so the full-screen cases can set it and
    // the windowed ones ignore it.
    headless_.modes = {{17, 3, c.mode}};
    ASSERT_NO_FATAL_FAILURE(Open(17, 3, c.windowed, c.mode));
    EXPECT_EQ(back_->depth(), c.want);
    SurfaceLock lock;
    ASSERT_EQ(back_->Lock(&lock), Ok);
    EXPECT_GT(lock.pitch, 17 * c.want / 8);
    EXPECT_EQ(back_->Lock(&lock), DisplayError::SurfaceBusy);
    ASSERT_EQ(back_->Unlock(), Ok);
    EXPECT_EQ(back_->Unlock(), DisplayError::NotLocked);
    // Surfaces go before the mode is restored and the device is closed, so the next case starts
    // from nothing.
    back_.reset();
    front_.reset();
    display_->RestoreDisplayMode();
    display_->Close();
  }
}

// Modes are enumerated in the order the options list them. SetDisplayMode needs exclusive mode and
// accepts only a listed size and depth. The window's screen size follows the mode and returns to
// 1920 wide when the mode is restored.
TEST_F(HeadlessDisplayTest, ModesComeFromTheOptionsAndOnlyThoseCanBeSet) {
  headless_.modes = {{320, 200, 16}, {640, 480, 24}};
  display_ = CreateHeadlessDisplay(context_);
  WindowDesc desc;
  desc.width = 640;
  desc.height = 480;
  desc.windowed = false;
  handle_ = window_.CreateMainWindow(desc);
  ASSERT_EQ(display_->Open(), Ok);
  std::vector<DisplayModeInfo> seen;
  ASSERT_EQ(display_->EnumModes([&](const DisplayModeInfo& m) {
    seen.push_back(m);
    return true;
  }),
            Ok);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].width, 640);
  EXPECT_EQ(seen[1].depth, 24);
  int visits = 0;
  // The callback returns false on its first call (1 < 1), so exactly one visit proves that
  // enumeration stops.
  display_->EnumModes([&](const DisplayModeInfo&) { return ++visits < 1; });
  EXPECT_EQ(visits, 1) << "enumeration stops when told";

  EXPECT_EQ(display_->SetCooperativeLevel(handle_, false), Ok);
  EXPECT_EQ(display_->SetDisplayMode(640, 480, 24), DisplayError::NoExclusiveMode);
  ASSERT_EQ(display_->SetCooperativeLevel(handle_, true), Ok);
  EXPECT_EQ(display_->SetDisplayMode(640, 480, 32), DisplayError::InvalidMode);
  EXPECT_EQ(display_->SetDisplayMode(640, 480, 24), Ok);
  EXPECT_EQ(window_.ScreenWidth(), 640);
  EXPECT_EQ(window_.ScreenHeight(), 480);
  display_->RestoreDisplayMode();
  EXPECT_EQ(window_.ScreenWidth(), 1920);
}

TEST_F(HeadlessDisplayTest, NoDisplayFaultFailsTheCheck) {
  // A NoDisplay fault at pass 0 makes CheckAvailable fail before anything is opened.
  headless_.faults.push_back({FaultKind::NoDisplay, 0});
  display_ = CreateHeadlessDisplay(context_);
  EXPECT_TRUE(Failed(display_->CheckAvailable()));
}

TEST_F(HeadlessDisplayTest, SurfaceFaultsStrikeAtTheirPass) {
  // Each fault names the pass it strikes in; the loop sets context_.pass so the device knows the
  // current pass.
  headless_.faults = {{FaultKind::LostBack, 2}, {FaultKind::LostBackHard, 4}, {FaultKind::LostFront, 6}};
  ASSERT_NO_FATAL_FAILURE(Open(4, 2, true));
  ScreenRect dest = window_.ClientRectOnScreen(handle_);
  SurfaceLock lock;
  for (uint32_t pass = 0; pass < 8; ++pass) {
    context_.pass = pass;
    const Result first = back_->Lock(&lock);
    // Pass 5 is lost too because the restore in pass 4 failed; the restore in pass 5 succeeds and
    // locking works again.
    if (pass == 2 || pass == 4 || pass == 5) {
      // Pass 2: lost, restored. Pass 4: restore refused, so the surface is still lost in pass 5.
      EXPECT_EQ(first, DisplayError::SurfaceLost) << "pass " << pass;
      const Result restored = back_->Restore();
      EXPECT_EQ(Failed(restored), pass == 4) << "pass " << pass;
      if (pass == 4) {
        EXPECT_EQ(back_->Lock(&lock), DisplayError::SurfaceLost);
        continue;
      }
      ASSERT_EQ(back_->Lock(&lock), Ok) << "pass " << pass;
    } else {
      ASSERT_EQ(first, Ok) << "pass " << pass;
    }
    back_->Unlock();
    // The copy goes from the back surface to the front one, into the window's client rectangle on
    // screen.
    const Result copied = display_->Blt(*front_, dest, *back_);
    // A LostFront fault at pass 6 shows as a failed copy rather than a failed lock, because the
    // back surface is fine.
    if (pass == 6) {
      EXPECT_EQ(copied, DisplayError::SurfaceLost);
      EXPECT_EQ(display_->Blt(*front_, dest, *back_), DisplayError::SurfaceLost) << "stays lost until restored";
      EXPECT_EQ(front_->Restore(), Ok);
      EXPECT_EQ(display_->Blt(*front_, dest, *back_), Ok);
    } else {
      EXPECT_EQ(copied, Ok) << "pass " << pass;
    }
  }
}

// What the screen shows: the back surface's rows without their padding, stretched to the destination when
// windowed; the screenshot is that picture.
TEST_F(HeadlessDisplayTest, ScreenshotShowsTheCopiedPictureStretchedToTheDestination) {
  test::TempDir dir;
  // The screenshot path is set before Open; the picture is written when Finish is called.
  options_.screenshotPath = dir.File("shot.png");
  // Desktop depth 16 makes the windowed back surface 5-6-5, which the values below fill.
  headless_.desktopDepth = 16;
  ASSERT_NO_FATAL_FAILURE(Open(3, 2, true));
  // 5-6-5 values: red, green, blue / white, black, grey.
  const uint16_t values[6] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410};
  std::vector<uint8_t> packed(12);
  std::memcpy(packed.data(), values, 12);
  ASSERT_NO_FATAL_FAILURE(Fill(packed));
  // From 100,100 to 106,104 is 6x4, twice the 3x2 back surface in each direction.
  const ScreenRect dest{100, 100, 106, 104};  // twice the size
  ASSERT_EQ(display_->Blt(*front_, dest, *back_), Ok);
  display_->Finish();
  test::RgbImage shot;
  ASSERT_TRUE(test::LoadImageFile(dir.File("shot.png"), &shot));
  ASSERT_EQ(shot.width, 6);
  ASSERT_EQ(shot.height, 4);
  // The 5-6-5 values widened to 8 bits per channel; grey 0x8410 has r5 16, g6 32 and b5 16, which
  // become 0x84, 0x82 and 0x84.
  const uint32_t want[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x000000, 0x848284}};
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(shot.At(x, y), want[y / 2][x / 2]) << x << "," << y;
}

// Judging by the cases, a layout rounds the row's bytes up to its first field, adds its second as
// extra bytes, and fills with its third. For example, 17 pixels at depth 32 are 68 bytes, round up
// to 80, and gain 16 more for 96.
TEST(MemorySurface, RowsFollowTheBackendsLayout) {
  struct Case {
    RowLayout layout;
    int32_t width, depth, pitch;
  };
  const Case cases[] = {
      {{16, 16, 0xCD}, 17, 32, 96},  // 68 bytes -> 80, plus 16
      {{16, 16, 0xCD}, 16, 24, 64},  // 48 bytes, already a multiple
      {{16, 16, 0xCD}, 3, 16, 32},   // 6 -> 16, plus 16
      {{4, 0, 0}, 17, 24, 52},       // 51 -> 52
      {{4, 0, 0}, 3, 16, 8},         // 6 -> 8
      {{4, 0, 0}, 5, 32, 20},
  };
  for (const Case& c : cases) {
    MemorySurface s(MemorySurface::Role::Back, c.width, 3, c.depth, c.layout);
    SurfaceLock lock;
    ASSERT_EQ(s.Lock(&lock), Ok);
    EXPECT_EQ(lock.pitch, c.pitch) << c.width << "x" << c.depth;
    EXPECT_EQ(s.pitch(), c.pitch);
    // Every byte, padding included, starts as the layout's fill.
    for (int32_t i = 0; i < 3 * c.pitch; ++i) ASSERT_EQ(lock.bits[i], c.layout.fill) << i;
    EXPECT_EQ(s.Unlock(), Ok);
  }
}

TEST(MemorySurface, LockRules) {
  // A primary surface cannot be locked and reports a pitch of 0.
  MemorySurface screen(MemorySurface::Role::Primary, 640, 480, 32, RowLayout{});
  SurfaceLock lock;
  EXPECT_EQ(screen.Lock(&lock), DisplayError::Generic);
  EXPECT_EQ(screen.pitch(), 0);

  MemorySurface back(MemorySurface::Role::Back, 4, 4, 16, RowLayout{});
  EXPECT_EQ(back.Unlock(), DisplayError::NotLocked);
  ASSERT_EQ(back.Lock(&lock), Ok);
  EXPECT_TRUE(back.locked());
  EXPECT_EQ(back.Lock(&lock), DisplayError::SurfaceBusy);
  EXPECT_EQ(back.Unlock(), Ok);
  // Setting lost directly makes Lock fail until Restore clears it.
  back.lost = true;
  EXPECT_EQ(back.Lock(&lock), DisplayError::SurfaceLost);
  EXPECT_EQ(back.Restore(), Ok);
  EXPECT_EQ(back.Lock(&lock), Ok);
}

// The 32- and 24-bit pixels are stored blue, green, red, and the fourth byte at depth 32 is
// dropped. A 16-bit pixel is read little-endian.
TEST(Picture, WidensEachDepthToRgb) {
  struct Case {
    int32_t depth;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> rgb;
  };
  const Case cases[] = {
      {32, {0x40, 0x80, 0xFF, 0x12}, {0xFF, 0x80, 0x40}},
      {24, {0x40, 0x80, 0xFF}, {0xFF, 0x80, 0x40}},
      {16, {0x08, 0xFC}, {0xFF, 0x82, 0x42}},  // 0xFC08: r5 31, g6 32, b5 8
      {16, {0x00, 0x00}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Picture p;
    p.Capture(c.bytes.data(), 0, 1, 1, c.depth);
    EXPECT_EQ(PictureToRgb(p), c.rgb) << "depth " << c.depth;
  }
}

// Depth 8, zero width and null bits each leave the picture empty. WritePngRgb fails with a message
// on a path it cannot write, and refuses 3 bytes for a 2x2 image that needs 12.
TEST(Picture, RefusesWhatItCannotHold) {
  const uint8_t byte = 0;
  Picture p;
  p.Capture(&byte, 0, 1, 1, 8);
  EXPECT_TRUE(p.empty());
  p.Capture(&byte, 0, 0, 1, 32);
  EXPECT_TRUE(p.empty());
  p.Capture(nullptr, 0, 1, 1, 32);
  EXPECT_TRUE(p.empty());
  std::string error;
  EXPECT_FALSE(WritePngRgb("/nonexistent-dir/x.png", 1, 1, {1, 2, 3}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(WritePngRgb("/tmp/never.png", 2, 2, {1, 2, 3}, &error)) << "too few bytes for the size";
}

// The bytes i*37+11 wrap modulo 256 into a varied pattern. They are read back with the test's own
// image loader rather than the code that wrote them.
TEST(Png, RoundTripsThroughAnIndependentDecoder) {
  test::TempDir dir;
  const int32_t w = 13, h = 7;
  std::vector<uint8_t> rgb(static_cast<size_t>(w * h * 3));
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 37 + 11);
  std::string error;
  ASSERT_TRUE(WritePngRgb(dir.File("p.png"), w, h, rgb, &error)) << error;
  test::RgbImage back;
  ASSERT_TRUE(test::LoadImageFile(dir.File("p.png"), &back));
  EXPECT_EQ(back.width, w);
  EXPECT_EQ(back.height, h);
  EXPECT_EQ(back.rgb, rgb);
}

}  // namespace
}  // namespace kbz::platform
