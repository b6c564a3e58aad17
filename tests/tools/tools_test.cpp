// The asset tools' outputs, as made by the build helpers: binary font files parsed back field by field, font
// images cut at their markers the way the text font loader cuts them, image maker pictures decoded through
// image_tool.dll, animation descriptions; and the tools' refusals of bad command lines.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "image_tool/image_fixtures.h"
#include "support/run_host.h"

namespace kbz::test {
namespace {

// The directory of tool outputs, given by the build as a macro.
const std::string kAssets = KEBZO_TOOLS_ASSETS;

// The fields follow the order of a glyph entry in the file: vertical offset, horizontal offset,
// advance, width and height.
struct KftGlyph {
  int offsetY = 0, offsetX = 0, storedAdvance = 0, width = 0, height = 0;
  size_t pixels = 0;  // offset of the pixel bytes in the file
};

// charMap holds the file's 256-byte map as read; glyphs holds one entry for every code 0 to 255.
struct Kft {
  std::string description;
  int32_t baseline = 0, pixelSize = 0, lineHeight = 0;
  uint8_t charMap[256] = {};
  KftGlyph glyphs[256];
};

// Reads a version 2 binary font file; every size is checked against what the file holds, and the file must
// end exactly after the last glyph.
::testing::AssertionResult ParseKft(const std::string& bytes, Kft* font) {
  // The read position; every read is preceded by need, so it never passes the end and the
  // subtraction in need never wraps.
  size_t at = 0;
  auto need = [&](size_t n) { return bytes.size() - at >= n; };
  // A little-endian 16-bit value, low byte first.
  auto u16 = [&] {
    const unsigned v = static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
    at += 2;
    return v;
  };
  // A little-endian 32-bit value built unsigned, then cast to a signed int.
  auto i32 = [&] {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    at += 4;
    return static_cast<int32_t>(v);
  };
  // The magic fills the first 11 bytes of a 12-byte field; parsing resumes at 12.
  if (!need(12) || bytes.compare(0, 11, "KBZ_Font_v2") != 0) return ::testing::AssertionFailure() << "magic";
  at = 12;
  const size_t zero = bytes.find('\0', at);
  // The description ends at the first NUL and may hold at most 511 characters.
  if (zero == std::string::npos || zero - at > 511) return ::testing::AssertionFailure() << "description end";
  font->description = bytes.substr(at, zero - at);
  at = zero + 1;
  // Three 32-bit fields and the 256-byte character map: 268 bytes.
  if (!need(12 + 256)) return ::testing::AssertionFailure() << "header ends early";
  font->baseline = i32();
  font->pixelSize = i32();
  font->lineHeight = i32();
  std::memcpy(font->charMap, bytes.data() + at, 256);
  at += 256;
  for (int code = 0; code < 256; ++code) {
    KftGlyph& g = font->glyphs[code];
    if (!need(10)) return ::testing::AssertionFailure() << "glyph " << code << " entry ends early";
    // The offsets and the advance are signed 16-bit fields; the width and height are read
    // unsigned.
    g.offsetY = static_cast<int16_t>(u16());
    g.offsetX = static_cast<int16_t>(u16());
    g.storedAdvance = static_cast<int16_t>(u16());
    g.width = static_cast<int>(u16());
    g.height = static_cast<int>(u16());
    g.pixels = at;
    // Pixel bytes follow only when both sizes are non-zero, 4 per pixel: a 5 × 7 glyph takes 140
    // bytes.
    if (g.width != 0 && g.height != 0) {
      const size_t size = static_cast<size_t>(g.width) * g.height * 4;
      if (!need(size)) return ::testing::AssertionFailure() << "glyph " << code << " pixels end early";
      at += size;
    }
  }
  // Bytes left over after glyph 255 fail the parse as firmly as bytes missing.
  if (at != bytes.size()) return ::testing::AssertionFailure() << (bytes.size() - at) << " bytes after the glyphs";
  return ::testing::AssertionSuccess();
}

// The font image cut the way the text font loader cuts it: markers in the bottom row, cells between them.
struct Cells {
  std::vector<int> markers;  // marker columns
  int height = 0;
};

// A bottom-row pixel with alpha above 250 is a marker; the RGBA row starts at (height - 1) × width
// × 4.
Cells FindMarkers(const Decoded& image) {
  Cells cells;
  cells.height = image.image.height;
  const uint8_t* bottom = image.image.pixels + static_cast<size_t>(image.image.height - 1) * image.image.width * 4;
  for (int x = 0; x < image.image.width; ++x)
    if (bottom[x * 4 + 3] > 250) cells.markers.push_back(x);
  return cells;
}

// Sums every fourth byte from the glyph's pixel offset, its alpha.
uint64_t KftAlphaSum(const std::string& bytes, const KftGlyph& g) {
  uint64_t sum = 0;
  for (size_t i = 0; i < static_cast<size_t>(g.width) * g.height; ++i)
    sum += static_cast<uint8_t>(bytes[g.pixels + i * 4 + 3]);
  return sum;
}

// Sums alpha over columns x0 to x1 - 1 in all rows, the bottom row included, which is clear apart
// from the markers.
uint64_t CellAlphaSum(const Decoded& image, int x0, int x1) {
  uint64_t sum = 0;
  for (int y = 0; y < image.image.height; ++y)
    for (int x = x0; x < x1; ++x) sum += image.image.pixels[(static_cast<size_t>(y) * image.image.width + x) * 4 + 3];
  return sum;
}

// Output is discarded; the result is the exit code, or -1 when the tool did not exit normally.
int RunTool(const std::string& tool, const std::string& arguments) {
  const std::string command = BinDir() + "/" + tool + " " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FontMaker, BinaryFontParsesBackWithWhiteCoverageGlyphs) {
  const std::string bytes = ReadFile(kAssets + "/sans16.kft");
  Kft font;
  ASSERT_TRUE(ParseKft(bytes, &font));
  // rfind with position 0 tests that the description starts with the family name.
  EXPECT_EQ(font.description.rfind("DejaVu Sans", 0), 0u) << font.description;
  EXPECT_NE(font.description.find("16px"), std::string::npos) << font.description;
  EXPECT_EQ(font.pixelSize, 16);
  EXPECT_GT(font.baseline, 8);
  EXPECT_LT(font.baseline, font.lineHeight);
  // The character map is the identity: code i maps to glyph i.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(font.charMap[i], i);

  for (int code = 0; code < 256; ++code) {
    const KftGlyph& g = font.glyphs[code];
    SCOPED_TRACE("code " + std::to_string(code));
    // Every stored advance is width + 1, empty glyphs included.
    EXPECT_EQ(g.storedAdvance, g.width + 1);
    if (code < 32) {
      EXPECT_EQ(g.width, 0);
      EXPECT_EQ(g.height, 0);
      continue;
    }
    if (g.height == 0) continue;
    // Every row of the glyph lies within the line the font steps by.
    EXPECT_GE(g.offsetY, 0);
    EXPECT_LE(g.offsetY + g.height, font.lineHeight);
    EXPECT_LE(std::abs(g.offsetX), 3) << "bearings are small at 16 pixels";
    for (size_t i = 0; i < static_cast<size_t>(g.width) * g.height; ++i)
      ASSERT_EQ(bytes.compare(g.pixels + i * 4, 3, "\xFF\xFF\xFF"), 0) << "pixel " << i << " is not white";
  }
  // Visible letters have anti-aliased ink; the space only advances.
  const KftGlyph& a = font.glyphs['A'];
  ASSERT_GT(a.width * a.height, 0);
  std::set<uint8_t> alphas;
  for (size_t i = 0; i < static_cast<size_t>(a.width) * a.height; ++i)
    alphas.insert(static_cast<uint8_t>(bytes[a.pixels + i * 4 + 3]));
  // Fully clear and fully inked pixels must both appear in 'A'.
  EXPECT_TRUE(alphas.count(0) && alphas.count(255));
  EXPECT_GT(alphas.size(), 5u) << "coverage should have intermediate values";
  EXPECT_GT(font.glyphs[' '].width, 2);
  EXPECT_EQ(font.glyphs[' '].height, 0);
  // Letters spaced like the font: 'W' wider than 'i', digits equally wide.
  EXPECT_GT(font.glyphs['W'].width, font.glyphs['i'].width + 4);
  for (int digit = '1'; digit <= '9'; ++digit) EXPECT_EQ(font.glyphs[digit].width, font.glyphs['0'].width);
  // Latin-1 letters are there.
  EXPECT_GT(font.glyphs[0xE9].width * font.glyphs[0xE9].height, 0);  // e acute
  EXPECT_GT(font.glyphs[0xC5].width * font.glyphs[0xC5].height, 0);  // A ring
}

TEST(FontMaker, FontImageMarkersAndCellsMatchTheBinaryFont) {
  // The description file lists the image name, the first code and the last code, each on a
  // CRLF-ended line.
  EXPECT_EQ(ReadFile(kAssets + "/sans16.txt"), "sans16.png\r\n32\r\n255\r\n");
  Kft font;
  const std::string bytes = ReadFile(kAssets + "/sans16.kft");
  ASSERT_TRUE(ParseKft(bytes, &font));
  Decoded image;
  Load(kAssets + "/sans16.png", &image);
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.image.flags & DECODED_HAS_ALPHA, DECODED_HAS_ALPHA);
  // The image height and the binary line height must match.
  EXPECT_EQ(image.image.height, font.lineHeight) << "both formats step lines by the same height";

  const Cells cells = FindMarkers(image);
  // 224 codes from 32 to 255, each between two markers, take 225 markers.
  ASSERT_EQ(cells.markers.size(), 255u - 32u + 2u) << "one marker before each character and one after the last";
  EXPECT_EQ(cells.markers.front(), 0);
  EXPECT_EQ(cells.markers.back(), image.image.width - 1);
  // The rest of the bottom row is clear: it belongs to every glyph.
  const uint8_t* bottom = image.image.pixels + static_cast<size_t>(image.image.height - 1) * image.image.width * 4;
  std::set<int> markerSet(cells.markers.begin(), cells.markers.end());
  for (int x = 0; x < image.image.width; ++x) {
    if (markerSet.count(x)) continue;
    ASSERT_EQ(bottom[x * 4 + 3], 0) << "column " << x;
  }

  for (int code = 32; code <= 255; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    // The cell of a code lies between its marker and the next; code 32 spans markers[0] + 1 to
    // markers[1] - 1.
    const int x0 = cells.markers[code - 32] + 1, x1 = cells.markers[code - 32 + 1];
    const KftGlyph& g = font.glyphs[code];
    // The text loader advances by the cell width, the binary loader by width + 1: the same step, except
    // for codes without glyph, which have an empty cell.
    if (x1 > x0) {
      EXPECT_EQ(x1 - x0, g.width + 1);
    } else {
      EXPECT_EQ(g.width, 0);
    }
    // The same rasterisation in both: equal ink.
    if (g.height > 0) {
      // Equal alpha sums show the same glyph pixels in both formats without comparing positions.
      EXPECT_EQ(CellAlphaSum(image, x0, x1), KftAlphaSum(bytes, g));
    } else {
      EXPECT_EQ(CellAlphaSum(image, x0, x1), 0u);
    }
  }
}

TEST(FontMaker, NarrowRangeLeavesOtherCodesEmpty) {
  Kft font;
  const std::string bytes = ReadFile(kAssets + "/digits.kft");
  ASSERT_TRUE(ParseKft(bytes, &font));
  EXPECT_EQ(font.description, "mono digits");
  EXPECT_EQ(font.pixelSize, 11);
  for (int code = 0; code < 256; ++code) {
    const bool digit = code >= '0' && code <= '9';
    EXPECT_EQ(font.glyphs[code].width > 0, digit) << code;
  }
  // The ten digits take 11 markers.
  EXPECT_EQ(ReadFile(kAssets + "/digits.txt"), "digits.png\r\n48\r\n57\r\n");
  Decoded image;
  Load(kAssets + "/digits.png", &image);
  ASSERT_TRUE(image.ok);
  const Cells cells = FindMarkers(image);
  ASSERT_EQ(cells.markers.size(), 11u);
  // Each cell must be as wide as the first.
  for (size_t i = 0; i + 1 < cells.markers.size(); ++i)  // a monospaced font: equal cells
    EXPECT_EQ(cells.markers[i + 1] - cells.markers[i], cells.markers[1] - cells.markers[0]);
}

TEST(FontMaker, OutputIsDeterministic) {
  TempDir dir;
  // --image-name makes the description file name sans16.png, as the stored one does, so all three
  // outputs can be compared byte for byte.
  const std::string args = "--font " + std::string(KEBZO_DEFAULT_FONT) + " --size 16 --kft " + dir.File("a.kft") +
                           " --image " + dir.File("a.png") + " --description " + dir.File("a.txt") +
                           " --image-name sans16.png";
  ASSERT_EQ(RunTool("kebzo_font_maker", args), 0);
  EXPECT_EQ(dir.Read("a.kft"), ReadFile(kAssets + "/sans16.kft"));
  EXPECT_EQ(dir.Read("a.png"), ReadFile(kAssets + "/sans16.png"));
  EXPECT_EQ(dir.Read("a.txt"), ReadFile(kAssets + "/sans16.txt"));
}

// FreeType's own advance of a code at a size, in whole pixels (rounded), and the columns its bitmap inks.
struct FreeTypeGlyph {
  bool present = false;
  int advance = 0;
  int ink = 0;
};
// The advance is in 26.6 fixed point; adding 32 before shifting by 6 rounds to the nearest pixel.
// ink is the span from the first to the last column with any coverage: a 9-wide bitmap with blank
// columns 0 and 8 gives 7.
FreeTypeGlyph FreeTypeMetrics(FT_Face face, int code) {
  FreeTypeGlyph g;
  const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
  // Index 0 is the missing glyph; such codes count as absent.
  if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return g;
  const FT_Bitmap& b = face->glyph->bitmap;
  g.present = true;
  g.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
  int first = -1, last = -1;
  for (unsigned x = 0; x < b.width; ++x)
    for (unsigned y = 0; y < b.rows; ++y)
      if (b.buffer[static_cast<ptrdiff_t>(y) * b.pitch + x] != 0) {
        if (first < 0) first = static_cast<int>(x);
        last = static_cast<int>(x);
      }
  g.ink = first < 0 ? 0 : last - first + 1;
  return g;
}

TEST(FontMaker, GlyphsStepByTheFontsAdvanceMeasuredByTheirInk) {
  // Both formats step by FreeType's advance; only ink wider than the advance (a real overhang) widens the step.
  // Glyphs whose FreeType bitmap has a blank edge column used to step two pixels too far.
  const struct {
    const char* font;
    int size;
    std::vector<int> known;  // codes that had a blank edge column
  } cases[] = {{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16, {'Y', 0xCE, 0xDD}},
               {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", 20, {'*'}},
               {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 13, {}}};
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    TempDir dir;
    ASSERT_EQ(RunTool("kebzo_font_maker", std::string("--font ") + c.font + " --size " + std::to_string(c.size) +
                                              " --kft " + dir.File("f.kft") + " --image " + dir.File("f.png") +
                                              " --description " + dir.File("f.txt")),
              0);
    Kft kft;
    ASSERT_TRUE(ParseKft(ReadFile(dir.File("f.kft")), &kft));
    Decoded image;
    Load(dir.File("f.png"), &image);
    ASSERT_TRUE(image.ok);
    const Cells cells = FindMarkers(image);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, c.font, 0, &face), 0);
    // The Unicode map is chosen because codes 0 to 255 are the Latin-1 characters there.
    ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(c.size)), 0);
    for (int code = 32; code <= 255; ++code) {
      const FreeTypeGlyph g = FreeTypeMetrics(face, code);
      if (!g.present) continue;
      // Ink wider than the advance gives ink + 1, otherwise the advance, at least 1: advance 10
      // with ink 12 gives 13, with ink 9 gives 10.
      const int expected = g.ink > g.advance ? g.ink + 1 : std::max(g.advance, 1);
      EXPECT_EQ(kft.glyphs[code].width + 1, expected) << "binary step of code " << code;
      const size_t cell = static_cast<size_t>(code - 32);
      ASSERT_LT(cell + 1, cells.markers.size());
      // The image cell width minus the marker column must equal the same step.
      EXPECT_EQ(cells.markers[cell + 1] - cells.markers[cell] - 1, expected) << "image cell of code " << code;
    }
    // For these codes the step must be the advance alone, not widened by blank bitmap columns.
    for (int code : c.known) EXPECT_EQ(kft.glyphs[code].width + 1, FreeTypeMetrics(face, code).advance) << code;
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
}

TEST(FontMaker, RefusesBadCommandLines) {
  TempDir dir;
  const std::string font = std::string(" --font ") + KEBZO_DEFAULT_FONT;
  const std::string outputs =
      " --kft " + dir.File("f.kft") + " --image " + dir.File("f.png") + " --description " + dir.File("f.txt");
  const struct {
    const char* what;
    std::string args;
  } cases[] = {
      {"missing font file", " --font " + dir.File("none.ttf") + " --size 16" + outputs},
      {"not a font", " --font " + BinDir() + "/image_tool.dll --size 16" + outputs},
      {"no size", font + outputs},
      {"size 0", font + " --size 0" + outputs},
      {"size not a number", font + " --size 16px" + outputs},
      {"last above 255", font + " --size 16 --last 256" + outputs},
      {"first above last", font + " --size 16 --first 90 --last 80" + outputs},
      {"binary name without .kft", font + " --size 16 --kft " + dir.File("f.bin")},
      {"image without description", font + " --size 16 --image " + dir.File("f.png")},
      {"image wider than the decoder takes", font + " --size 200" + outputs},
      {"image name too long for its line", font + " --size 16" + outputs + " --image-name " + std::string(509, 'n')},
      {"unknown option", font + " --size 16 --colour red" + outputs},
  };
  for (const auto& c : cases) {
    EXPECT_NE(RunTool("kebzo_font_maker", c.args), 0) << c.what;
    // A refusal must leave none of the three output files behind.
    EXPECT_FALSE(dir.Exists("f.kft") || dir.Exists("f.png") || dir.Exists("f.txt")) << c.what << " left files";
  }
}

TEST(ImageMaker, PicturesDecodeThroughTheDecoder) {
  Decoded soft, hard, ramp, checker;
  Load(kAssets + "/soft.png", &soft);
  Load(kAssets + "/hard.png", &hard);
  Load(kAssets + "/ramp.png", &ramp);
  Load(kAssets + "/checker.png", &checker);
  ASSERT_TRUE(soft.ok && hard.ok && ramp.ok && checker.ok);

  // Per-pixel alpha: clear corners, an opaque-ish middle, many levels between.
  EXPECT_EQ(soft.image.width, 32);
  std::set<uint8_t> softAlphas;
  const Rgba sp = soft.Pixels();
  for (size_t i = 3; i < sp.size(); i += 4) softAlphas.insert(sp[i]);
  // sp[3] is the alpha of the top-left pixel.
  EXPECT_EQ(sp[3], 0);
  // The alpha of pixel (16, 16), the middle of the 32-wide image.
  EXPECT_GE(sp[(16 * 32 + 16) * 4 + 3], 240);
  EXPECT_GT(softAlphas.size(), 50u);

  // Binary alpha: only 0 and 255, both present, in the two given colours.
  EXPECT_EQ(hard.image.width, 40);
  EXPECT_EQ(hard.image.height, 24);
  const Rgba hp = hard.Pixels();
  std::set<uint8_t> hardAlphas;
  for (size_t i = 0; i < hp.size(); i += 4) {
    hardAlphas.insert(hp[i + 3]);
    if (hp[i + 3] == 255) {
      const bool red = hp[i] == 255 && hp[i + 1] == 0 && hp[i + 2] == 0;
      const bool blue = hp[i] == 0 && hp[i + 1] == 0 && hp[i + 2] == 255;
      ASSERT_TRUE(red || blue) << "pixel " << i / 4;
    }
  }
  EXPECT_EQ(hardAlphas, (std::set<uint8_t>{0, 255}));

  // Gradient: opaque, from the first colour to the second, never decreasing.
  const Rgba rp = ramp.Pixels();
  // Only the red channel is checked: 0 in the first column, 255 in column 63, never falling
  // between.
  EXPECT_EQ(rp[0], 0);
  EXPECT_EQ(rp[63 * 4], 255);
  for (int x = 1; x < 64; ++x) {
    EXPECT_GE(rp[x * 4], rp[(x - 1) * 4]);
    EXPECT_EQ(rp[x * 4 + 3], 255);
  }
  EXPECT_EQ(ramp.image.flags & DECODED_HAS_ALPHA, DECODED_HAS_ALPHA) << "the maker writes RGBA files";

  // Checker: exact cells of 4.
  const Rgba cp = checker.Pixels();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint8_t* p = cp.data() + (y * 16 + x) * 4;
      // Cells are 4 pixels on a side, and the sum of the cell indices picks the colour: x 5, y 0
      // gives 1 + 0 = 1, so 0xF0.
      const bool second = ((x / 4 + y / 4) & 1) != 0;
      ASSERT_EQ(p[0], second ? 0xF0 : 0x10) << x << "," << y;
    }
}

TEST(ImageMaker, AnimationFramesAndDescription) {
  // The header line, the frame count, then one frame path per line, all lines CRLF-ended.
  EXPECT_EQ(ReadFile(kAssets + "/walk.kan"),
            "kbz anim\r\n3\r\nanim/walk_0.png\r\nanim/walk_1.png\r\nanim/walk_2.png\r\n");
  std::vector<Rgba> frames;
  for (int i = 0; i < 3; ++i) {
    Decoded frame;
    Load(kAssets + "/walk_" + std::to_string(i) + ".png", &frame);
    ASSERT_TRUE(frame.ok) << i;
    EXPECT_EQ(frame.image.width, 24);
    EXPECT_EQ(frame.image.height, 16);
    frames.push_back(frame.Pixels());
  }
  // Neighbouring frames must differ.
  EXPECT_NE(frames[0], frames[1]);
  EXPECT_NE(frames[1], frames[2]);
}

TEST(ImageMaker, KanCommandAndRefusals) {
  TempDir dir;
  // The frame names are written as given; these files do not exist, yet the command succeeds.
  ASSERT_EQ(RunTool("kebzo_image_maker", "kan --out " + dir.File("a.kan") + " one.png two.bmp"), 0);
  EXPECT_EQ(dir.Read("a.kan"), "kbz anim\r\n2\r\none.png\r\ntwo.bmp\r\n");

  const std::string out = " --out " + dir.File("x.png");
  const struct {
    const char* what;
    std::string args;
  } cases[] = {
      {"no kind", out},
      {"unknown kind", "spiral" + out},
      {"zero width", "solid --size 0x5" + out},
      {"size over the decoder's limit", "solid --size 16385x1" + out},
      {"malformed size", "solid --size 12" + out},
      {"bad colour", "solid --color 12345G" + out},
      {"no output", "solid --size 4x4"},
      {"unknown option", "solid --shade 3" + out},
      {"frame name too long for a line", "kan --out " + dir.File("x.png") + " " + std::string(511, 'f')},
      {"no frames", "frames --out-dir " + dir.path() + " --name x --count 0"},
  };
  // Each bad command must exit non-zero and must not create x.png.
  for (const auto& c : cases) {
    EXPECT_NE(RunTool("kebzo_image_maker", c.args), 0) << c.what;
    EXPECT_FALSE(dir.Exists("x.png")) << c.what;
  }
}

}  // namespace
}  // namespace kbz::test
