// The drawing state: colours, global alpha, blend modes, render target and the blend table.
#include <cmath>
#include <limits>

#include "render_fixture.h"

namespace kbz::test {
namespace {

using StateTest = RenderTest;

// The fixture's SetUp has just reset the state. The factor pair 1,0 is the one SetBlendMode maps
// to BlitCopy below.
TEST_F(StateTest, InitialStateCopiesWithZeroAlphaAndTransparentBlack) {
  const DrawState& state = CurrentDrawState();
  EXPECT_EQ(state.renderTarget, nullptr);
  EXPECT_EQ(state.currentColor, 0u);
  EXPECT_EQ(state.globalAlpha, 0.0f);
  EXPECT_EQ(state.srcFactor, 1);
  EXPECT_EQ(state.dstFactor, 0);
  EXPECT_EQ(state.currentBlit, &BlitCopy);
}

TEST_F(StateTest, SetColorTruncatesTheExactProductAndWrapsToEightBits) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float r, g, b, a;
    uint32_t expected;
  };
  // Each component is multiplied by 255 exactly, truncated toward zero, and then reduced to its
  // low byte. The components are packed as A, R, G, B from the high byte down.
  const Case cases[] = {
      {1.0f, 0.5f, 0.0f, 1.0f, 0xFFFF7F00u},  // 127.5 truncates to 127
      {0.0f, 0.0f, 0.0f, 1.0f, 0xFF000000u},
      {1.5f, 0.0f, 0.0f, 1.0f, 0xFF7E0000u},     // 382 wraps to 126
      {-0.5f, 0.0f, 0.0f, 1.0f, 0xFF810000u},    // -127 wraps to 0x81
      {0.0f, 0.0f, -0.001f, 0.0f, 0x00000000u},  // -0.255 truncates toward zero
      {2.0f, 1.0f, 1.0f, 1.0f, 0xFFFEFFFFu},     // 510 wraps to 0xFE
      // 0x1.020202p+0 x 255 = 256.99999988: the float product would round to 257 (0x01); the exact one is 256.
      {0x1.020202p+0f, 0.0f, 0.0f, 1.0f, 0xFF000000u},
      // Beyond the int32 range the product saturates; NaN gives 0. Nothing here is undefined.
      {1e10f, -1e10f, kNan, 1.0f, 0xFFFF0000u},
      {kInf, -kInf, 0.0f, kNan, 0x00FF0000u},
      {8421504.0f, 0.0f, 0.0f, 1.0f, 0xFF000000u + (((8421504u * 255u) & 0xFFu) << 16)},  // still exact
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b << " " << c.a);
    // Comparing Hex strings makes a failure print both words in hex.
    EXPECT_EQ(Hex(SetColor(c.r, c.g, c.b, c.a)), Hex(c.expected));
    EXPECT_EQ(Hex(CurrentDrawState().currentColor), Hex(c.expected));
  }
}

TEST_F(StateTest, PackColorKeepsTheLowByteOfEachComponent) {
  EXPECT_EQ(Hex(PackColor(0x12, 0x34, 0x56, 0x78)), "0x78123456");
  // Each argument keeps its low byte: 382 gives 0x7E, -127 gives 0x81, 256 gives 0x00 and -1 gives
  // 0xFF. The fourth argument lands in the top byte.
  EXPECT_EQ(Hex(PackColor(382, -127, 256, -1)), "0xFF7E8100");
  EXPECT_EQ(Hex(PackColor(INT32_MIN, INT32_MAX, 0, 0)), "0x0000FF00");
}

TEST_F(StateTest, SetAlphaClampsAndTurnsNanIntoZero) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const std::pair<float, float> cases[] = {
      {-3.0f, 0.0f}, {7.0f, 1.0f}, {0.25f, 0.25f}, {std::nanf(""), 0.0f}, {kInf, 1.0f},
      {-kInf, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f},   {1e-30f, 1e-30f},
  };
  for (const auto& [given, stored] : cases) {
    SetAlpha(given);
    EXPECT_EQ(CurrentDrawState().globalAlpha, stored) << given;
  }
  // GlobalAlphaByte truncates alpha x 255: 0.5 gives 127.5, which becomes 127, and the float just
  // below 1 gives 254.99..., which becomes 254.
  SetAlpha(0.5f);
  EXPECT_EQ(GlobalAlphaByte(), 127);
  SetAlpha(1.0f);
  EXPECT_EQ(GlobalAlphaByte(), 255);
  SetAlpha(std::nextafter(1.0f, 0.0f));
  EXPECT_EQ(GlobalAlphaByte(), 254);
}

TEST_F(StateTest, SetBlendModeAcceptsTheSixModesAndWarnsOnTheRest) {
  const struct {
    int32_t src, dst;
    BlitRoutine routine;
  } valid[] = {{0, 0, BlitBlackBox}, {0, 1, BlitNothing},  {1, 0, BlitCopy},
               {1, 1, BlitAdd},      {2, 1, BlitAddAlpha}, {2, 4, BlitAlpha}};
  for (const auto& mode : valid) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(SetBlendMode(mode.src, mode.dst));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(CurrentDrawState().currentBlit, mode.routine);
    EXPECT_EQ(CurrentDrawState().srcFactor, mode.src);
    EXPECT_EQ(CurrentDrawState().dstFactor, mode.dst);
  }

  // Setting a known valid mode first makes it visible that a refused mode leaves the state
  // unchanged.
  ASSERT_TRUE(SetBlendMode(2, 4));
  // The pairs include values outside 0..31 and pairs that the table leaves empty.
  const std::pair<int32_t, int32_t> invalid[] = {{2, 2},  {3, 0},  {-1, 0},        {0, -1},
                                                 {32, 0}, {0, 32}, {INT32_MIN, 4}, {2, INT32_MAX}};
  for (const auto& [src, dst] : invalid) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(SetBlendMode(src, dst)) << src << "," << dst;
    // Each refusal prints exactly this line, spelling included.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARN: Tried to set an invalide blend mode!\n");
    EXPECT_EQ(CurrentDrawState().currentBlit, &BlitAlpha);
    EXPECT_EQ(CurrentDrawState().srcFactor, 2);
    EXPECT_EQ(CurrentDrawState().dstFactor, 4);
  }
}

TEST_F(StateTest, BlendTableHoldsTheFullOrTheReducedSet) {
  struct Cell {
    int32_t src, dst;
    BlitRoutine full, reduced;
  };
  const Cell cells[] = {{0, 0, BlitBlackBox, BlitBlackBox},  {0, 1, BlitNothing, BlitNothing},
                        {1, 0, BlitCopy, BlitCopy},          {1, 1, BlitAdd, BlitAlphaTest},
                        {2, 1, BlitAddAlpha, BlitAlphaTest}, {2, 4, BlitAlpha, BlitAlphaTest}};
  // Builds the table once with the packed-integer feature and once without it, then checks that
  // the same six cells are filled in both cases.
  for (bool full : {true, false}) {
    // Only bit 23 decides; the other bits of the word play no part.
    InstallBlittersFor(full ? 0xFFFFFFFFu : ~kFeaturePackedInteger);
    int filled = 0;
    for (int32_t src = 0; src < 32; ++src) {
      // Scans all 32 x 32 cells. Any filled cell beyond the six listed would raise the count above
      // 6.
      for (int32_t dst = 0; dst < 32; ++dst) filled += BlendTableCell(src, dst) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(filled, 6);
    for (const Cell& cell : cells) {
      EXPECT_EQ(BlendTableCell(cell.src, cell.dst), full ? cell.full : cell.reduced) << cell.src << "," << cell.dst;
    }
  }
}

TEST_F(StateTest, ProcessorReportsPackedIntegerSupport) {
#if defined(__x86_64__) || defined(__aarch64__)
  // Every x86-64 processor has MMX and every 64-bit ARM processor has NEON.
  EXPECT_NE(GetProcessorFeatures() & kFeaturePackedInteger, 0u);
#endif
  InstallBlitters();
  // InstallBlitters reads the real processor features, so the table cell for mode 2,4 follows
  // them.
  EXPECT_EQ(BlendTableCell(2, 4), (GetProcessorFeatures() & kFeaturePackedInteger) != 0 ? &BlitAlpha : &BlitAlphaTest);
  EXPECT_TRUE(BlitLevelSupported(CpuLevel::Scalar));
  EXPECT_TRUE(BlitLevelSupported(BestBlitLevel()));
#if defined(__x86_64__)
  EXPECT_TRUE(BlitLevelSupported(CpuLevel::Sse2));
#endif
  // Only reports the chosen level for the run's log and checks nothing.
  std::printf("best vector level: %s\n", CpuLevelName(BestBlitLevel()));
}

TEST_F(StateTest, SetRenderTargetRejectsUnusableBitmapsAndNullSelectsTheFrameBuffer) {
  Image frame(8, 8);
  Image other(4, 4);
  Image noWidth(0, 4);
  Image noHeight(4, 0);
  Image noPixels(4, 4);
  // Keeps width and height at 4 while dropping the pixels, so only the pixel check can refuse this
  // bitmap.
  noPixels.bitmap.pixels = nullptr;

  SelectFrameBufferTarget(frame.get());
  EXPECT_EQ(CurrentDrawState().renderTarget, frame.get());
  EXPECT_TRUE(SetRenderTarget(other.get()));
  for (Image* bad : {&noWidth, &noHeight, &noPixels}) {
    EXPECT_FALSE(SetRenderTarget(bad->get()));
    EXPECT_EQ(CurrentDrawState().renderTarget, other.get());
  }
  // Drawing keeps going to the accepted target.
  SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  // FillRect with the white colour shows that drawing reached the accepted target and not the
  // frame buffer.
  FillRect(0, 0, 2, 1);
  EXPECT_EQ(other.at(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(frame.at(0, 0), 0u);

  // A null target selects the frame buffer again and counts as success.
  EXPECT_TRUE(SetRenderTarget(nullptr));
  EXPECT_EQ(CurrentDrawState().renderTarget, frame.get());
}

TEST_F(StateTest, NothingIsDrawnWithoutARenderTarget) {
  Image sprite(4, 4, 0xFFFFFFFFu);
  // The fixture reset left no frame buffer, so a null target leaves renderTarget null.
  EXPECT_TRUE(SetRenderTarget(nullptr));  // no frame buffer yet
  EXPECT_EQ(CurrentDrawState().renderTarget, nullptr);
  SetAlpha(1.0f);
  // The loop covers the black box, copy and alpha modes. It has no expectations of its own and
  // passes as long as no drawing call fails without a target.
  for (auto mode : {std::pair{0, 0}, {1, 0}, {2, 4}}) {
    ASSERT_TRUE(SetBlendMode(mode.first, mode.second));
    DrawBitmap(sprite.get(), 0, 0);
    DrawBitmapPart(sprite.get(), 0, 0, 0, 0, 2, 2);
    FillRect(0, 0, 4, 4);
    DrawLine(0, 0, 0, 3, 3);
  }
}

}  // namespace
}  // namespace kbz::test
