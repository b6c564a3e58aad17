// Fixtures of the font and text tests: binary font files built in memory, a fake image decoder serving
// images made by the tests, and a hand-made font for layout tests.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kebzo/font.h"
#include "kebzo/image_decoder.h"

namespace kbz::test {

// One glyph entry of a binary font file.
struct GlyphEntry {
  int16_t offsetY = 0;
  int16_t offsetX = 0;        // written by version 2 files only
  int16_t storedAdvance = 0;  // in the file, ignored by the loader
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB; written only when width and height are both non-zero
};

struct BinaryFontLayout {
  int version = 2;
  std::string description = "test font";
  int32_t baseline = 9;
  int32_t pixelSize = 12;
  int32_t lineHeight = 14;
  uint8_t charMap[256] = {};
  std::map<int, GlyphEntry> glyphs;  // the other codes get an all-zero entry
};

// The file's bytes, little-endian.
std::string BinaryFontBytes(const BinaryFontLayout& layout);
// A glyph of the given size whose pixel (x, y) is base + y * width + x.
GlyphEntry SolidGlyph(uint16_t width, uint16_t height, uint32_t base);

// An image as the decoder hands it over: R, G, B, A bytes per pixel, rows top first.
struct FakeImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;
  bool nullPixels = false;  // hand over null pixels despite the size
};

// A font image of the given size: each content pixel (x, y) is R = x, G = y, B = 7, A = 128; the bottom row
// has alpha 250 (no marker) except in the marker columns (alpha 255).
FakeImage MarkerImage(int32_t width, int32_t height, const std::vector<int32_t>& markers);

// The fake decoder: U_LoadImage serves the images added under their exact names and fails for any other
// name; every name asked for is recorded, and loads and releases are counted.
struct FakeDecoder {
  std::map<std::string, FakeImage> images;
  std::vector<std::string> asked;
  int loads = 0;
  int releases = 0;
};
FakeDecoder& Decoding();
void InstallFakeDecoder();  // resets the fake and makes it the engine's decoder
ImageDecoder* FakeDecoderInterface();

// A hand-made font: every code c in 1..255 has a glyph of width Advance(c), height 4, pixels 0xFF000000 | c,
// offsets 0, advance given; codes not listed get advance 0 and no pixels. lineHeight 20.
void MakeTestFont(Font* font, const std::map<int, int16_t>& advances);
// Frees what MakeTestFont allocated.
void FreeTestFont(Font* font);

}  // namespace kbz::test
