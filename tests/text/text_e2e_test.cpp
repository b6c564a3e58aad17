// End to end: fonts made by the font maker from a TrueType font, cached and printed by a game module in the
// real program, headless; the screenshot must show the text exactly as the same font draws it here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/library.h"
#include "render/render.h"
#include "resources/image_decoder.h"
#include "resources/resource_cache.h"
#include "resources/resources.h"
#include "resources/resources_state.h"
#include "support/run_host.h"
#include "video/image_file.h"
#include "video/video.h"

namespace kbz::test {
namespace {

constexpr int32_t kFrameWidth = 320;  // the text module's frame
constexpr int32_t kFrameHeight = 120;
constexpr int32_t kPixelSize = 16;  // the size the build makes the test fonts at
const char* const kText = "Quick fox: 0123 \xC9t\xE9";

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

ImageDecoder* DecoderModule() {
  platform::LibraryHandle library = platform::OpenLibrary((BinDir() + "/image_tool.dll").c_str());
  if (library == nullptr) return nullptr;
  auto get = reinterpret_cast<U_GetInterfaceFn>(platform::FindSymbol(library, "U_GetInterface"));
  return get != nullptr ? get() : nullptr;
}

// The font image's height: the glyph area and the marker row below it.
int32_t ImageHeight() {
  RgbImage image;
  return LoadImageFile(KBZ_TEST_FONT_IMAGE, &image) ? image.height : -1;
}

// The pixel size a font logs: the binary file's own, an image font's image height.
int32_t SizeLogged(const std::string& fontName) {
  return fontName.find(".kft") != std::string::npos ? kPixelSize : ImageHeight();
}

// Runs the text module headless with the font, printing kText at (8, 40); the screenshot lands in shot.png.
RunResult RunTextModule(const TempDir& dir, const std::string& fontName, const std::string& shot) {
  return RunKebzo(
      {"--headless", "--module", TestModulePath("text_module"), "--frames", "3", "--screenshot", dir.File(shot)},
      dir.path(), {{"KBZ_T_FONT", fontName}, {"KBZ_T_TEXT", kText}, {"KBZ_T_LAYOUT", "0 0 8 40"}});
}

class TextEndToEndTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    for (const char* file : {KBZ_TEST_FONT_KFT, KBZ_TEST_FONT_IMAGE, KBZ_TEST_FONT_DESCRIPTION})
      dir_.Write(BaseName(file), ReadFile(file));
    dir_.AddImageDecoder();
    ASSERT_NE(getcwd(oldDir_, sizeof oldDir_), nullptr);
  }
  void TearDown() override { ASSERT_EQ(chdir(oldDir_), 0); }

  // The picture the text module's frame should end with: black, the text alpha-blended at (8, 40).
  std::vector<uint32_t> Reference(const std::string& fontName, int32_t* printed) {
    ClearResourceCache();
    SetDecoder(DecoderModule());
    CurrentResources().prepareHook = PrepareBitmap;
    EXPECT_EQ(chdir(dir_.path().c_str()), 0);
    testing::internal::CaptureStdout();
    Font* font = CacheFont(fontName.c_str());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("(" + std::to_string(SizeLogged(fontName)) + "px)"), std::string::npos) << log;
    std::vector<uint32_t> pixels(static_cast<size_t>(kFrameWidth) * kFrameHeight, 0xFF000000u);
    Bitmap target{};
    target.width = kFrameWidth;
    target.height = kFrameHeight;
    target.pixels = pixels.data();
    InstallBlitters();
    SetRenderTarget(&target);
    SetBlendMode(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
    SetAlpha(1.0f);
    SetTextLayout(0, 0);
    *printed = PrintText(font, 8, 40, "%s", kText);
    SetRenderTarget(nullptr);
    testing::internal::CaptureStdout();
    FlushFontCache();
    testing::internal::GetCapturedStdout();
    CurrentResources().prepareHook = nullptr;
    return pixels;
  }

  TempDir dir_;
  char oldDir_[4096];
};

TEST_P(TextEndToEndTest, AMadeFontPrintsReadableTextInTheScreenshot) {
  const std::string fontName = BaseName(GetParam());
  const RunResult run = RunTextModule(dir_, fontName, "shot.png");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::vector<std::string> lines = run.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "..caching font '" + fontName + "' (" + std::to_string(SizeLogged(fontName)) + "px)"),
            lines.end())
      << run.out;
  RgbImage shot;
  ASSERT_TRUE(LoadImageFile(dir_.File("shot.png"), &shot)) << run.out;
  ASSERT_EQ(shot.width, kFrameWidth);
  ASSERT_EQ(shot.height, kFrameHeight);

  int32_t printed = 0;
  const std::vector<uint32_t> expected = Reference(fontName, &printed);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "test: printed " + std::to_string(printed)), lines.end());

  // Readable: ink where the text goes, about one line of the font high and as wide as the text, in grey
  // levels of the white glyphs, and nothing anywhere else.
  int32_t left = kFrameWidth, right = -1, top = kFrameHeight, bottom = -1, ink = 0, partial = 0, wrong = 0;
  for (int32_t y = 0; y < kFrameHeight; ++y)
    for (int32_t x = 0; x < kFrameWidth; ++x) {
      const uint32_t shown = shot.At(x, y);
      if (shown != (expected[static_cast<size_t>(y) * kFrameWidth + x] & 0xFFFFFF) && ++wrong <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y << " shows " << std::hex << shown;
      if (shown == 0) continue;
      ++ink;
      if (shown != 0xFFFFFF) ++partial;
      EXPECT_TRUE((shown & 0xFF) == ((shown >> 8) & 0xFF) && (shown & 0xFF) == (shown >> 16)) << "not grey";
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(ink, 300);
  EXPECT_GT(partial, 0) << "anti-aliased edges";
  EXPECT_GE(left, 8);
  EXPECT_LE(left, 12);
  EXPECT_NEAR(right + 1 - 8, printed, 4);
  EXPECT_GE(top, 36);
  EXPECT_LE(bottom, 40 + ImageHeight());
  EXPECT_GE(bottom - top + 1, kPixelSize / 2);
}

// The font maker cuts both files from one rasterisation and spaces them alike, so the two loaders must
// produce the same picture.
TEST_F(TextEndToEndTest, BothFormatsDrawTheSamePicture) {
  std::vector<RgbImage> shots(2);
  const char* const fonts[] = {KBZ_TEST_FONT_KFT, KBZ_TEST_FONT_DESCRIPTION};
  for (int i = 0; i < 2; ++i) {
    const RunResult run = RunTextModule(dir_, BaseName(fonts[i]), "shot" + std::to_string(i) + ".png");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_TRUE(LoadImageFile(dir_.File("shot" + std::to_string(i) + ".png"), &shots[i]));
  }
  EXPECT_EQ(shots[0].width, shots[1].width);
  EXPECT_TRUE(shots[0].rgb == shots[1].rgb);
  EXPECT_TRUE(std::any_of(shots[0].rgb.begin(), shots[0].rgb.end(), [](uint8_t c) { return c != 0; }));
}

INSTANTIATE_TEST_SUITE_P(BothFormats, TextEndToEndTest, ::testing::Values(KBZ_TEST_FONT_KFT, KBZ_TEST_FONT_DESCRIPTION),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return info.index == 0 ? std::string("BinaryFont") : std::string("ImageFont");
                         });

}  // namespace
}  // namespace kbz::test
