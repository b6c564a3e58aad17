// Rasterising a TrueType/OpenType font with FreeType into coverage bitmaps for character codes 0-255.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kbz::tools {

struct RasterGlyph {
  bool present = false;           // the font has a glyph for this code
  int left = 0;                   // columns from the pen to the first ink column (may be negative)
  int top = 0;                    // rows from the baseline up to the first ink row
  int advance = 0;                // pen step in whole pixels
  int width = 0;                  // ink columns
  int rows = 0;                   // ink rows
  std::vector<uint8_t> coverage;  // width x rows, 0-255, rows top first
};

struct RasterFont {
  std::string family;  // e.g. "DejaVu Sans"
  std::string style;   // e.g. "Book"
  int pixelSize = 0;
  int ascent = 0;   // rows above the baseline: enough for every glyph rendered
  int descent = 0;  // rows below the baseline: enough for every glyph rendered
  int first = 0;
  int last = 0;
  RasterGlyph glyphs[256];
};

// Limits that keep every glyph's size within the file formats' 16-bit fields with room to spare.
constexpr int kMinPixelSize = 4;
constexpr int kMaxPixelSize = 512;

// Renders codes first..last (Unicode code points, 0 <= first <= last <= 255) at pixelSize pixels per em.
// False with a message in error on any failure.
bool RasteriseFont(const std::string& path, int pixelSize, int first, int last, RasterFont* font, std::string* error);

}  // namespace kbz::tools
