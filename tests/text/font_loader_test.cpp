// The font loaders: binary font files of both versions, text descriptions over a marker image, the cache,
// and every kind of bad file costing one log line and an empty font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "font_fixtures.h"
#include "resources/font_limits.h"
#include "resources/image_decoder.h"
#include "resources/resource_cache.h"
#include "resources/resources.h"
#include "resources/resources_state.h"
#include "support/run_host.h"

namespace kbz {
namespace {

using test::BinaryFontBytes;
using test::BinaryFontLayout;
using test::Decoding;
using test::GlyphEntry;
using test::MarkerImage;
using test::SolidGlyph;

// Each bitmap handed to the prepare hook, in call order; g_prepareResult is the hook's answer,
// reset to true in SetUp.
std::vector<Bitmap*> g_prepared;
bool g_prepareResult = true;

bool RecordPrepare(Bitmap* bitmap) {
  g_prepared.push_back(bitmap);
  return g_prepareResult;
}

class FontLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cache is cleared before the fake decoder and the recording hook go in, so each test
    // loads its fonts afresh.
    ClearResourceCache();
    test::InstallFakeDecoder();
    g_prepared.clear();
    g_prepareResult = true;
    CurrentResources().prepareHook = RecordPrepare;
  }
  void TearDown() override {
    // FlushFontCache prints, so its output is captured and dropped. The hook and the decoder are
    // then taken back, because the core's state carries over to later tests in the binary.
    testing::internal::CaptureStdout();
    FlushFontCache();
    testing::internal::GetCapturedStdout();
    CurrentResources().prepareHook = nullptr;
    SetDecoder(nullptr);
  }

  // Caches a font and returns it with what it logged.
  Font* Cache(const std::string& path, std::string* log) {
    // Capturing around the single CacheFont call makes log exactly what that call printed, which
    // is empty when the font came from the cache.
    testing::internal::CaptureStdout();
    Font* font = CacheFont(path.c_str());
    *log = testing::internal::GetCapturedStdout();
    return font;
  }

  // A fresh folder per test, so file names can repeat across tests.
  test::TempDir dir_;
};

// A failed font keeps its name and nothing else.
void ExpectEmptyFont(const Font* font, const std::string& name) {
  // Only the name survives a failed load; every other field must be zero or null.
  ASSERT_NE(font, nullptr);
  ASSERT_NE(font->name, nullptr);
  EXPECT_EQ(std::string(font->name), name);
  EXPECT_EQ(font->description, nullptr);
  EXPECT_EQ(font->baseline, 0);
  EXPECT_EQ(font->pixelSize, 0);
  EXPECT_EQ(font->lineHeight, 0);
  // memcmp against a value-initialised Glyph compares every byte, padding included.
  static const Glyph kEmpty{};
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(font->charMap[c], 0) << c;
    EXPECT_EQ(std::memcmp(&font->glyphs[c], &kEmpty, sizeof kEmpty), 0) << "glyph " << c;
  }
}

BinaryFontLayout SampleLayout(int version) {
  BinaryFontLayout layout;
  layout.version = version;
  // The reversed char map (i maps to 255 - i) shows any misplaced map byte. The glyphs cover one
  // filled glyph with both offsets and a misleading stored advance, zero width, zero height, and
  // code 255 to prove the final entry is read.
  for (int i = 0; i < 256; ++i) layout.charMap[i] = static_cast<uint8_t>(255 - i);
  GlyphEntry a = SolidGlyph(2, 3, 0x80102030u);
  a.offsetY = -3;
  a.offsetX = 2;
  a.storedAdvance = 99;
  layout.glyphs['A'] = a;
  GlyphEntry zeroWidth;
  zeroWidth.height = 5;
  zeroWidth.offsetY = 4;
  layout.glyphs['B'] = zeroWidth;
  GlyphEntry zeroHeight;
  zeroHeight.width = 6;
  layout.glyphs['C'] = zeroHeight;
  layout.glyphs[255] = SolidGlyph(1, 1, 0xFF00FF00u);
  return layout;
}

TEST_F(FontLoaderTest, BinaryFontsOfBothVersionsReadEveryField) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    const std::string path = dir_.File("v" + std::to_string(version) + ".kft");
    const BinaryFontLayout layout = SampleLayout(version);
    dir_.Write("v" + std::to_string(version) + ".kft", BinaryFontBytes(layout));
    std::string log;
    Font* font = Cache(path, &log);
    // The log names the pixel size read from the header, 12 in SampleLayout.
    EXPECT_EQ(log, "..caching font '" + path + "' (12px)\n");
    ASSERT_STREQ(font->name, path.c_str());
    ASSERT_NE(font->description, nullptr);
    EXPECT_STREQ(font->description, "test font");
    EXPECT_EQ(font->baseline, 9);
    EXPECT_EQ(font->pixelSize, 12);
    EXPECT_EQ(font->lineHeight, 14);
    EXPECT_EQ(std::memcmp(font->charMap, layout.charMap, 256), 0);

    const Glyph& a = font->glyphs['A'];
    EXPECT_EQ(a.offsetY, -3);
    EXPECT_EQ(a.offsetX, version == 2 ? 2 : 0);
    EXPECT_EQ(a.advance, 3);  // width + 1, whatever the file stored
    EXPECT_EQ(a.bitmap.width, 2);
    EXPECT_EQ(a.bitmap.height, 3);
    EXPECT_EQ(a.bitmap.hasAlpha, 1);
    EXPECT_EQ(a.bitmap.alphaIsBinary, 0);
    EXPECT_EQ(a.bitmap.decoderOwned, 0);
    EXPECT_EQ(a.bitmap.name, nullptr);
    ASSERT_NE(a.bitmap.pixels, nullptr);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(a.bitmap.pixels[i], 0x80102030u + i) << i;

    const Glyph& b = font->glyphs['B'];  // width 0: advance 1, no pixels
    EXPECT_EQ(b.advance, 1);
    EXPECT_EQ(b.offsetY, 4);
    EXPECT_EQ(b.bitmap.width, 0);
    EXPECT_EQ(b.bitmap.height, 5);
    EXPECT_EQ(b.bitmap.pixels, nullptr);
    EXPECT_EQ(b.bitmap.hasAlpha, 0);
    const Glyph& c = font->glyphs['C'];  // height 0: no pixels follow in the file
    // 6 + 1: the advance is width + 1 even when no pixels follow.
    EXPECT_EQ(c.advance, 7);
    EXPECT_EQ(c.bitmap.pixels, nullptr);
    EXPECT_EQ(font->glyphs[0].advance, 1);  // an all-zero entry
    EXPECT_EQ(font->glyphs[0].bitmap.pixels, nullptr);
    ASSERT_NE(font->glyphs[255].bitmap.pixels, nullptr);  // the last entry is read too
    EXPECT_EQ(font->glyphs[255].bitmap.pixels[0], 0xFF00FF00u);
    EXPECT_TRUE(g_prepared.empty()) << "binary glyphs are used as stored";
  }
}

TEST_F(FontLoaderTest, AVersionOneFileReadAsVersionTwoIsRejected) {
  // Version 2 entries are two bytes longer: reading version 1 entries with the wrong magic runs off the end.
  std::string bytes = BinaryFontBytes(SampleLayout(1));
  // Byte 10 is the magic's last character, so the version 1 file now claims version 2.
  bytes[10] = '2';
  dir_.Write("swapped.kft", bytes);
  std::string log;
  Font* font = Cache(dir_.File("swapped.kft"), &log);
  ExpectEmptyFont(font, dir_.File("swapped.kft"));
  EXPECT_NE(log.find("failed: bad or unfound file\n"), std::string::npos);
}

TEST_F(FontLoaderTest, TheNameChoosesTheLoader) {
  dir_.Write("font.kft", BinaryFontBytes(SampleLayout(2)));
  struct Case {
    std::string name;
    bool binary;
  };
  // The expected loader follows whether ".kft" occurs anywhere in the name, case-sensitively.
  // "a.kft.bak" and "x.kftfont" are binary, while "a.KFT" and "a.kf" go to the text loader.
  for (const Case& c : {Case{"a.kft", true}, Case{"a.kft.bak", true}, Case{"x.kftfont", true}, Case{"a.KFT", false},
                        Case{"a.kf", false}}) {
    SCOPED_TRACE(c.name);
    dir_.Write(c.name, BinaryFontBytes(SampleLayout(2)));
    std::string log;
    Font* font = Cache(dir_.File(c.name), &log);
    EXPECT_EQ(font->pixelSize, c.binary ? 12 : 0);
    // The text loader reads the binary file's first line as an image name and the decoder refuses it.
    EXPECT_EQ(Decoding().asked.empty(), c.binary);
    // Cleared so each case sees only its own requests.
    Decoding().asked.clear();
  }
}

TEST_F(FontLoaderTest, DescriptionLength) {
  struct Case {
    std::string description;
    bool ok;
  };
  // 511 characters is the longest description accepted and 512 the shortest rejected; an empty one
  // leaves description null.
  for (const Case& c : {Case{"", true}, Case{std::string(511, 'd'), true}, Case{std::string(512, 'd'), false},
                        Case{std::string(5000, 'd'), false}}) {
    SCOPED_TRACE(c.description.size());
    BinaryFontLayout layout = SampleLayout(2);
    layout.description = c.description;
    const std::string name = "d" + std::to_string(c.description.size()) + ".kft";
    dir_.Write(name, BinaryFontBytes(layout));
    std::string log;
    Font* font = Cache(dir_.File(name), &log);
    if (c.ok) {
      EXPECT_EQ(font->pixelSize, 12);
      if (c.description.empty()) {
        EXPECT_EQ(font->description, nullptr);
      } else {
        ASSERT_NE(font->description, nullptr);
        EXPECT_EQ(std::string(font->description), c.description);
      }
    } else {
      ExpectEmptyFont(font, dir_.File(name));
      // No newline separates the reason from the failure text, so both end up on one line.
      EXPECT_EQ(log, "..caching font '" + dir_.File(name) + "' (description too long)failed: bad or unfound file\n");
    }
  }
}

TEST_F(FontLoaderTest, BadBinaryFilesCostOneLineAndLeaveAnEmptyFont) {
  BinaryFontLayout hugeGlyph = SampleLayout(2);  // a size the file does not hold
  // Fields in order: offsetY, offsetX, storedAdvance, width, height, pixels. 1000 x 1000 claims
  // 4,000,000 pixel bytes that are absent.
  hugeGlyph.glyphs['Q'] = GlyphEntry{0, 0, 0, 1000, 1000, {}};
  BinaryFontLayout maxSize = SampleLayout(1);  // the largest sides, pixels missing
  // 65535 x 65535 x 4 = 17,179,344,900 bytes, beyond 32 bits: the size check is expected to fail
  // it rather than wrap to a small number.
  maxSize.glyphs['Q'] = GlyphEntry{0, 0, 0, 0xFFFF, 0xFFFF, {}};
  const std::string good = BinaryFontBytes(SampleLayout(2));
  struct Case {
    std::string what;
    std::string bytes;  // empty with write = false: no file at all
    bool write;
    std::string piece;
  };
  // With "test font", the first 12 bytes are the magic plus 0x7F and the next 10 are the
  // description plus its zero. So 15 bytes end inside the description, +6 ends inside the header's
  // second field, and +12+100 ends inside the char map.
  const std::vector<Case> cases = {
      {"missing", "", false, "(not found)"},
      {"empty", "", true, "(bad header)"},
      {"short magic", "KBZ_Font_v", true, "(bad header)"},
      {"wrong magic", "KBZ_Font_v3" + good.substr(11), true, "(bad header)"},
      {"lower-case magic", "kbz_font_v2" + good.substr(11), true, "(bad header)"},
      {"magic only", "KBZ_Font_v2", true, "(truncated)"},
      {"no zero after the description", good.substr(0, 15), true, "(truncated)"},
      {"cut in the header", good.substr(0, 12 + 10 + 6), true, "(truncated)"},
      {"cut in the char map", good.substr(0, 12 + 10 + 12 + 100), true, "(truncated)"},
      {"cut in the pixels", good.substr(0, good.size() - 1), true, "(truncated)"},
      {"glyph bigger than the file", BinaryFontBytes(hugeGlyph), true, "(truncated)"},
      {"largest glyph a file can name", BinaryFontBytes(maxSize), true, "(truncated)"},
  };
  // Each case gets its own file name, so the cache never returns an earlier case's font.
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string name = "bad" + std::to_string(i) + ".kft";
    if (c.write) dir_.Write(name, c.bytes);
    std::string log;
    Font* font = Cache(dir_.File(name), &log);
    ExpectEmptyFont(font, dir_.File(name));
    EXPECT_EQ(log, "..caching font '" + dir_.File(name) + "' " + c.piece + "failed: bad or unfound file\n");
  }
}

TEST_F(FontLoaderTest, WideAndTallGlyphsLoadWhenTheFileHoldsThem) {
  // Without pixels a glyph allocates nothing, whatever its sides; its advance is width + 1 as a 16-bit value.
  // With pixels only the file's bytes bound it.
  BinaryFontLayout layout = SampleLayout(2);
  layout.glyphs['a'] = GlyphEntry{0, 0, 0, 1025, 0, {}};
  layout.glyphs['b'] = GlyphEntry{0, 0, 0, 0xFFFF, 0, {}};
  layout.glyphs['c'] = GlyphEntry{0, 0, 0, 0x7FFF, 0, {}};
  layout.glyphs['d'] = GlyphEntry{0, 0, 0, 0, 0xFFFF, {}};
  // The 3000 x 1 and 1 x 1500 glyphs have their pixels in the file, so they load despite their
  // large sides.
  layout.glyphs['e'] = SolidGlyph(3000, 1, 0x01020304u);
  layout.glyphs['f'] = SolidGlyph(1, 1500, 0x05060708u);
  dir_.Write("wide.kft", BinaryFontBytes(layout));
  std::string log;
  Font* font = Cache(dir_.File("wide.kft"), &log);
  EXPECT_EQ(log, "..caching font '" + dir_.File("wide.kft") + "' (12px)\n");
  // Expected advances: 1025 gives 1026, 0xFFFF wraps to 0, 0x7FFF to -32768, 'd' with width 0
  // gives 1, 'e' 3001 and 'f' 2.
  const struct {
    char code;
    int32_t width, height;
    int16_t advance;
    bool pixels;
  } cases[] = {{'a', 1025, 0, 1026, false}, {'b', 0xFFFF, 0, 0, false}, {'c', 0x7FFF, 0, -32768, false},
               {'d', 0, 0xFFFF, 1, false},  {'e', 3000, 1, 3001, true}, {'f', 1, 1500, 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const Glyph& g = font->glyphs[static_cast<uint8_t>(c.code)];
    EXPECT_EQ(g.bitmap.width, c.width);
    EXPECT_EQ(g.bitmap.height, c.height);
    EXPECT_EQ(g.advance, c.advance);
    ASSERT_EQ(g.bitmap.pixels != nullptr, c.pixels);
  }
  const Glyph& e = font->glyphs['e'];
  const GlyphEntry& stored = layout.glyphs['e'];
  // Every one of the 3000 stored pixels must come through in order.
  EXPECT_TRUE(std::equal(stored.pixels.begin(), stored.pixels.end(), e.bitmap.pixels));
  const Glyph& f = font->glyphs['f'];
  EXPECT_EQ(f.bitmap.pixels[1499], layout.glyphs['f'].pixels[1499]);
}

TEST_F(FontLoaderTest, EveryTruncationOfAFontFails) {
  BinaryFontLayout layout = SampleLayout(2);
  layout.glyphs['x'] = SolidGlyph(3, 2, 0x11223344u);
  const std::string bytes = BinaryFontBytes(layout);
  Font font{};
  // The record is built by hand around a copied name, so LoadBinaryFont is called directly. Every
  // prefix, from 0 bytes up to one short of the file, is loaded into that same record.
  font.name = CopyName(dir_.File("cut.kft").c_str());
  for (size_t length = 0; length < bytes.size(); ++length) {
    dir_.Write("cut.kft", bytes.substr(0, length));
    testing::internal::CaptureStdout();
    const bool loaded = LoadBinaryFont(&font);
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(loaded) << length;
    ExpectEmptyFont(&font, dir_.File("cut.kft"));
    // Stops at the first failing length, whose failures would otherwise repeat for every longer
    // prefix.
    if (HasFailure()) break;
  }
  dir_.Write("cut.kft", bytes);
  EXPECT_TRUE(LoadBinaryFont(&font));
  // Loading again into a filled record replaces its glyphs (nothing leaks under the sanitizers).
  EXPECT_TRUE(LoadBinaryFont(&font));
  EXPECT_EQ(font.glyphs['x'].bitmap.pixels[5], 0x11223344u + 5);
  // The test owns this record, so it frees the glyph pixels, the description and the name itself.
  const char* name = font.name;
  for (Glyph& g : font.glyphs) std::free(g.bitmap.pixels);
  std::free(font.description);
  std::free(const_cast<char*>(name));
}

TEST_F(FontLoaderTest, TheCacheLoadsEachNameOnce) {
  dir_.Write("f.kft", BinaryFontBytes(SampleLayout(2)));
  std::string log;
  Font* first = Cache(dir_.File("f.kft"), &log);
  EXPECT_FALSE(log.empty());
  Font* again = Cache(dir_.File("f.kft"), &log);
  EXPECT_EQ(again, first);
  EXPECT_EQ(log, "");
  Font* missing = Cache(dir_.File("none.kft"), &log);
  EXPECT_NE(log, "");
  dir_.Write("none.kft", BinaryFontBytes(SampleLayout(2)));  // a failed load is never retried
  EXPECT_EQ(Cache(dir_.File("none.kft"), &log), missing);
  EXPECT_EQ(log, "");
  EXPECT_EQ(missing->pixelSize, 0);
  // Names compare case-sensitively, so "F.kft" takes a new slot: three with f.kft and the failed
  // none.kft.
  Font* otherCase = Cache(dir_.File("F.kft"), &log);
  EXPECT_NE(otherCase, first);
  EXPECT_EQ(kbz::Cache().fontCount, 3);
  // Slots fill in load order, the first font in slot 0.
  EXPECT_EQ(first, &kbz::Cache().fonts[0]);
}

TEST_F(FontLoaderTest, AFullFontTableHandsOutAnEmptyFont) {
  std::string log;
  // None of these files exist, but each still takes a slot because failed loads are cached, so
  // kMaxFonts of them fill the table.
  for (int i = 0; i < kMaxFonts; ++i) Cache(dir_.File("n" + std::to_string(i) + ".kft"), &log);
  Font* extra = Cache(dir_.File("extra.kft"), &log);
  // The overflow font is not null: it is an empty font whose text measures 0, logged with a WARN
  // line instead of the caching line.
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(log, "WARN: font cache full, '" + dir_.File("extra.kft") + "' not cached\n");
  EXPECT_EQ(kbz::Cache().fontCount, kMaxFonts);
  EXPECT_EQ(extra->glyphs['A'].bitmap.pixels, nullptr);
  EXPECT_EQ(extra->glyphs['A'].advance, 0);
  EXPECT_EQ(TextWidth(extra, "ABC"), 0);
}

TEST_F(FontLoaderTest, ANullNameFailsQuietly) {
  std::string log;
  testing::internal::CaptureStdout();
  Font* font = CacheFont(nullptr);
  log = testing::internal::GetCapturedStdout();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->name, nullptr);
  // A null name is printed as '(null)', and the font keeps a null name.
  EXPECT_EQ(log, "..caching font '(null)' failed: bad or unfound file\n");
}

// Text fonts.

class TextFontTest : public FontLoaderTest {
 protected:
  // Writes a description and caches it.
  Font* CacheDescription(const std::string& text, std::string* log) {
    // Always writes font.txt, so a test loading a second description must clear or flush the cache
    // first, or the earlier font comes back.
    dir_.Write("font.txt", text);
    return Cache(dir_.File("font.txt"), log);
  }
  std::string Image() const { return dir_.File("font.png"); }
  std::string Description(const std::string& first, const std::string& last) const {
    // Lines end in CR LF, as every accepted case in DescriptionLines does.
    return Image() + "\r\n" + first + "\r\n" + last + "\r\n";
  }
};

// The glyph's pixels are the image's columns [from, from + width), all rows, as the decoder delivered them.
void ExpectCell(const Glyph& glyph, const test::FakeImage& image, int32_t from, int32_t width) {
  EXPECT_EQ(glyph.bitmap.width, width);
  EXPECT_EQ(glyph.bitmap.height, image.height);
  EXPECT_EQ(glyph.advance, width);
  EXPECT_EQ(glyph.offsetX, 0);
  EXPECT_EQ(glyph.offsetY, 0);
  if (width == 0) {
    EXPECT_EQ(glyph.bitmap.pixels, nullptr);
    return;
  }
  EXPECT_EQ(glyph.bitmap.hasAlpha, 1);
  ASSERT_NE(glyph.bitmap.pixels, nullptr);
  // Pixels are compared as raw 4 bytes, so each 32-bit glyph pixel must hold the image's R, G, B,
  // A bytes in memory order, unconverted.
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < width; ++x)
      EXPECT_EQ(std::memcmp(&glyph.bitmap.pixels[y * width + x], &image.rgba[(y * image.width + from + x) * 4], 4), 0)
          << x << "," << y;
}

TEST_F(TextFontTest, FiveMarkersCutThreeCharacters) {
  // Cells of widths 2, 3 and 1 for 32, 33 and 34; the fourth marker closes 34 and ends the scan. The marker
  // at 10 has alpha 251, the smallest that counts.
  test::FakeImage image = MarkerImage(16, 4, {1, 4, 8, 13});
  // Index (3 * 16 + 10) * 4 + 3 is the alpha byte of column 10 in the bottom row, y = 3.
  image.rgba[(3 * 16 + 10) * 4 + 3] = 251;
  Decoding().images[Image()] = image;
  std::string log;
  Font* font = CacheDescription(Description("32", "34"), &log);
  EXPECT_EQ(log, "..caching font '" + dir_.File("font.txt") + "' (4px)\n");
  EXPECT_EQ(Decoding().asked, std::vector<std::string>{Image()});
  // Each cell runs from a marker + 1 up to the next marker: 1..4 gives from 2, width 2; 4..8 from
  // 5, width 3; 8..10 from 9, width 1. Marker 13 is never reached.
  ExpectCell(font->glyphs[32], image, 2, 2);
  ExpectCell(font->glyphs[33], image, 5, 3);
  ExpectCell(font->glyphs[34], image, 9, 1);
  for (int c = 0; c < 256; ++c) {
    // A text font maps every code to itself.
    EXPECT_EQ(font->charMap[c], c);
    if (c < 32 || c > 34) {
      EXPECT_EQ(font->glyphs[c].bitmap.pixels, nullptr) << c;
      EXPECT_EQ(font->glyphs[c].advance, 0) << c;
    }
  }
  EXPECT_EQ(font->pixelSize, 4);
  EXPECT_EQ(font->lineHeight, 4);
  EXPECT_EQ(font->baseline, 2);
  EXPECT_EQ(font->description, nullptr);
  // The hook sees each non-empty glyph once, in code order.
  EXPECT_EQ(g_prepared,
            (std::vector<Bitmap*>{&font->glyphs[32].bitmap, &font->glyphs[33].bitmap, &font->glyphs[34].bitmap}));
  // The image is decoded once and released once.
  EXPECT_EQ(Decoding().loads, 1);
  EXPECT_EQ(Decoding().releases, 1);
}

TEST_F(TextFontTest, MarkerLayouts) {
  struct Case {
    const char* what;
    std::vector<int32_t> markers;
    int first, last;
    std::vector<std::pair<int32_t, int32_t>> cells;  // (from, width) for first, first + 1, ...
  };
  // On a 12 x 3 image, markers 1, 2, 5 give 65 an empty cell between the adjacent 1 and 2, and
  // give 66 columns 3..4. With 0, 2, 5 over 65..70, only 65 and 66 get cells. First above last
  // cuts nothing. Markers 0 and 11 give one cell of width 10.
  const std::vector<Case> cases = {
      {"adjacent markers", {1, 2, 5}, 65, 66, {{2, 0}, {3, 2}}},
      {"fewer markers than characters", {0, 2, 5}, 65, 70, {{1, 1}, {3, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"no marker", {}, 65, 66, {{0, 0}, {0, 0}}},
      {"first above last", {0, 2, 5}, 66, 65, {{0, 0}, {0, 0}}},
      {"code 255", {0, 3, 9}, 254, 255, {{1, 2}, {4, 5}}},
      {"markers in the first and last column", {0, 11}, 0, 0, {{1, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case reloads font.txt, so the cache is cleared first.
    ClearResourceCache();
    const test::FakeImage image = MarkerImage(12, 3, c.markers);
    Decoding().images[Image()] = image;
    std::string log;
    Font* font = CacheDescription(Description(std::to_string(c.first), std::to_string(c.last)), &log);
    EXPECT_EQ(log, "..caching font '" + dir_.File("font.txt") + "' (3px)\n");
    const int low = std::min(c.first, c.last);
    for (size_t i = 0; i < c.cells.size(); ++i) {
      SCOPED_TRACE(low + static_cast<int>(i));
      const Glyph& g = font->glyphs[low + i];
      // An expected empty cell is met either by an untouched glyph or by one cut to width 0.
      if (c.cells[i].second == 0 && g.bitmap.width == 0) {
        EXPECT_EQ(g.bitmap.pixels, nullptr);
        EXPECT_EQ(g.advance, 0);
      } else {
        ExpectCell(g, image, c.cells[i].first, c.cells[i].second);
      }
    }
    testing::internal::CaptureStdout();
    FlushFontCache();
    testing::internal::GetCapturedStdout();
  }
  // Every decoded image was released, across all cases.
  EXPECT_EQ(Decoding().releases, Decoding().loads);
}

TEST_F(TextFontTest, AdjacentMarkersKeepTheGlyphHeight) {
  Decoding().images[Image()] = MarkerImage(8, 3, {1, 2});
  std::string log;
  Font* font = CacheDescription(Description("65", "65"), &log);
  // A width-0 cell still takes the image's height, but it has no pixels and is not prepared.
  EXPECT_EQ(font->glyphs[65].bitmap.width, 0);
  EXPECT_EQ(font->glyphs[65].bitmap.height, 3);
  EXPECT_EQ(font->glyphs[65].advance, 0);
  EXPECT_TRUE(g_prepared.empty());
}

TEST_F(TextFontTest, DescriptionLines) {
  struct Case {
    const char* what;
    std::string text;       // "@" stands for the image's path
    std::string askedName;  // "" when the decoder must not be asked; "@" the image's path
    bool ok;
  };
  // Codes are read like atoi: leading blanks and a sign are allowed and trailing text is ignored.
  // The first line is taken to end in CR LF, so with a bare LF its last character is lost and the
  // decoder is asked for the path minus one letter ("@-"). A one-character file or a first line of
  // only LF fails before the decoder is asked.
  const std::vector<Case> cases = {
      {"CR LF lines", "@\r\n32\r\n34\r\n", "@", true},
      {"no line end after the last code", "@\r\n32\r\n34", "@", true},
      {"codes with blanks, signs and trailing text", "@\r\n  +32xyz\r\n 34 \r\n", "@", true},
      {"bare line feed loses a letter", "@\n32\n34\n", "@-", false},
      {"empty file", "", "", false},
      {"one-character first line", "x", "", false},
      {"first line only a line feed", "\n32\n34\n", "", false},
      {"first line only CR LF: an empty name", "\r\n32\r\n34\r\n", "<empty>", false},
      {"no second line", "@\r\n", "@", false},
      {"no third line", "@\r\n32\r\n", "@", false},
      {"first code negative", "@\r\n-1\r\n34\r\n", "@", false},
      {"first code above 255", "@\r\n256\r\n300\r\n", "@", false},
      {"last code above 255", "@\r\n32\r\n256\r\n", "@", false},
      {"code past int32", "@\r\n32\r\n99999999999999999999\r\n", "@", false},
      {"codes not numbers", "@\r\nA\r\nB\r\n", "@", true},  // read as 0 and 0, like atoi
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearResourceCache();
    Decoding().asked.clear();
    Decoding().images[Image()] = MarkerImage(12, 3, {0, 2, 5, 9});
    std::string text = c.text;
    // Only the first '@' is replaced; each case holds at most one.
    if (auto at = text.find('@'); at != std::string::npos) text.replace(at, 1, Image());
    std::string log;
    Font* font = CacheDescription(text, &log);
    std::vector<std::string> asked;
    if (c.askedName == "@") asked.push_back(Image());
    if (c.askedName == "@-") asked.push_back(Image().substr(0, Image().size() - 1));
    if (c.askedName == "<empty>") asked.push_back("");
    EXPECT_EQ(Decoding().asked, asked);
    const std::string head = "..caching font '" + dir_.File("font.txt") + "' ";
    if (c.ok) {
      EXPECT_EQ(log, head + "(3px)\n");
    } else {
      EXPECT_EQ(log, head + "failed: bad or unfound file\n");
      ExpectEmptyFont(font, dir_.File("font.txt"));
    }
    testing::internal::CaptureStdout();
    FlushFontCache();
    testing::internal::GetCapturedStdout();
  }
  EXPECT_EQ(Decoding().releases, Decoding().loads);
}

TEST_F(TextFontTest, BadImagesLeaveAnEmptyFont) {
  test::FakeImage zeroHeight;
  zeroHeight.width = 8;
  test::FakeImage zeroWidth;
  zeroWidth.height = 3;
  test::FakeImage negative;
  negative.width = -4;
  negative.height = -4;
  test::FakeImage nullPixels = MarkerImage(8, 3, {0, 2});
  nullPixels.nullPixels = true;
  // Height kMaxGlyphSide is accepted and one more is rejected. The cells below work the same way:
  // markers 0 and kMaxGlyphSide + 2 leave kMaxGlyphSide + 1 columns (rejected), and markers 0 and
  // kMaxGlyphSide + 1 leave kMaxGlyphSide (accepted).
  const test::FakeImage tooTall = MarkerImage(3, kMaxGlyphSide + 1, {0, 2});
  const test::FakeImage tallest = MarkerImage(3, kMaxGlyphSide, {0, 2});
  const test::FakeImage wideCell = MarkerImage(kMaxGlyphSide + 3, 2, {0, kMaxGlyphSide + 2});
  const test::FakeImage widestCell = MarkerImage(kMaxGlyphSide + 2, 2, {0, kMaxGlyphSide + 1});
  struct Case {
    const char* what;
    const test::FakeImage* image;
    bool ok;
  };
  for (const Case& c :
       {Case{"height 0", &zeroHeight, false}, Case{"width 0", &zeroWidth, false},
        Case{"negative size", &negative, false}, Case{"null pixels", &nullPixels, false},
        Case{"taller than a glyph may be", &tooTall, false}, Case{"tallest", &tallest, true},
        Case{"cell wider than a glyph may be", &wideCell, false}, Case{"widest cell", &widestCell, true}}) {
    SCOPED_TRACE(c.what);
    ClearResourceCache();
    Decoding().images[Image()] = *c.image;
    std::string log;
    Font* font = CacheDescription(Description("65", "65"), &log);
    if (c.ok) {
      EXPECT_NE(font->glyphs[65].bitmap.pixels, nullptr);
    } else {
      // Every bad image gives the same failure line and an empty font.
      EXPECT_EQ(log, "..caching font '" + dir_.File("font.txt") + "' failed: bad or unfound file\n");
      ExpectEmptyFont(font, dir_.File("font.txt"));
    }
    testing::internal::CaptureStdout();
    FlushFontCache();
    testing::internal::GetCapturedStdout();
  }
  EXPECT_EQ(Decoding().releases, Decoding().loads);
}

TEST_F(TextFontTest, MissingFilesAndDecoder) {
  std::string log;
  Font* font = Cache(dir_.File("absent.txt"), &log);
  EXPECT_EQ(log, "..caching font '" + dir_.File("absent.txt") + "' failed: bad or unfound file\n");
  ExpectEmptyFont(font, dir_.File("absent.txt"));
  // A missing description file fails before the decoder is asked for anything.
  EXPECT_TRUE(Decoding().asked.empty());

  font = CacheDescription(Description("32", "34"), &log);  // the image is not there
  EXPECT_EQ(log, "..caching font '" + dir_.File("font.txt") + "' failed: bad or unfound file\n");
  ExpectEmptyFont(font, dir_.File("font.txt"));

  // The flush and clear let font.txt load again. With no decoder set, even a registered image
  // cannot be decoded.
  testing::internal::CaptureStdout();
  FlushFontCache();
  testing::internal::GetCapturedStdout();
  ClearResourceCache();
  SetDecoder(nullptr);
  Decoding().images[Image()] = MarkerImage(8, 3, {0, 2});
  font = CacheDescription(Description("32", "34"), &log);
  EXPECT_EQ(log, "..caching font '" + dir_.File("font.txt") + "' failed: bad or unfound file\n");
}

TEST_F(TextFontTest, ARefusedGlyphKeepsItsPixelsAndTheLoadSucceeds) {
  g_prepareResult = false;
  Decoding().images[Image()] = MarkerImage(8, 3, {0, 2, 5});
  std::string log;
  Font* font = CacheDescription(Description("65", "66"), &log);
  // A refused glyph only adds "(something failed)" to the log. Both glyphs, 65 in column 1 and 66
  // in columns 3..4, keep their pixels and the font loads.
  EXPECT_EQ(log, "..caching font '" + dir_.File("font.txt") + "' (something failed) (3px)\n");
  EXPECT_EQ(g_prepared.size(), 2u);
  EXPECT_NE(font->glyphs[65].bitmap.pixels, nullptr);
  EXPECT_NE(font->glyphs[66].bitmap.pixels, nullptr);
}

}  // namespace
}  // namespace kbz
