// FreeType rasterisation for the font maker: hinted, anti-aliased, one 8-bit coverage bitmap per code.
#include "font_maker/font_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace kbz::tools {

namespace {

// Whole pixels from 26.6 fixed point, rounding up (for extents) or to nearest (for advances).
int CeilPixels(FT_Pos value) { return static_cast<int>((value + 63) >> 6); }
// Adding half of 64 before the shift rounds halves up: 330 (5.16 px) gives 5, and 352 (5.5 px)
// gives 6.
int RoundPixels(FT_Pos value) { return static_cast<int>((value + 32) >> 6); }

// Copies the rendered bitmap; false when it is not an 8-bit grey bitmap of a sane size.
bool CopyBitmap(const FT_Bitmap& bitmap, RasterGlyph* glyph) {
  // An empty bitmap, such as a space, is accepted and leaves the glyph without coverage.
  if (bitmap.width == 0 || bitmap.rows == 0) return true;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256) return false;
  // Both sides are bounded by four times the largest pixel size before width * rows sizes the
  // vector.
  const unsigned limit = 4 * kMaxPixelSize;
  if (bitmap.width > limit || bitmap.rows > limit || bitmap.buffer == nullptr) return false;
  glyph->width = static_cast<int>(bitmap.width);
  glyph->rows = static_cast<int>(bitmap.rows);
  glyph->coverage.resize(static_cast<size_t>(glyph->width) * static_cast<size_t>(glyph->rows));
  // A negative pitch means the rows are stored bottom first.
  const int pitch = bitmap.pitch;
  // With a negative pitch the buffer starts at the bottom row; for pitch -10 and 4 rows, top is 30
  // bytes past buffer and each later row lies 10 bytes earlier.
  const unsigned char* top =
      pitch >= 0 ? bitmap.buffer : bitmap.buffer - static_cast<ptrdiff_t>(pitch) * (glyph->rows - 1);
  for (int y = 0; y < glyph->rows; ++y) {
    const unsigned char* row = top + static_cast<ptrdiff_t>(pitch) * y;
    std::copy(row, row + glyph->width, glyph->coverage.begin() + static_cast<ptrdiff_t>(y) * glyph->width);
  }
  return true;
}

}  // namespace

bool RasteriseFont(const std::string& path, int pixelSize, int first, int last, RasterFont* font, std::string* error) {
  // Codes above 255 would index past the 256 glyph slots, and first > last would leave nothing to
  // render.
  if (pixelSize < kMinPixelSize || pixelSize > kMaxPixelSize || first < 0 || last > 255 || first > last) {
    *error = "size or character range out of bounds";
    return false;
  }
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    *error = "FreeType could not start";
    return false;
  }
  FT_Face face = nullptr;
  bool ok = false;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
    *error = "cannot open font file '" + path + "'";
  } else if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    *error = "the font has no Unicode character map";
  } else if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
    *error = "the font cannot be set to " + std::to_string(pixelSize) + " pixels";
  } else {
    ok = true;
    // FreeType may leave the names null, and building a std::string from null is undefined, so an
    // empty name is used instead.
    font->family = face->family_name != nullptr ? face->family_name : "";
    font->style = face->style_name != nullptr ? face->style_name : "";
    font->pixelSize = pixelSize;
    font->first = first;
    font->last = last;
    // Size metrics are in 26.6 units; the descender is negated so that both values are
    // non-negative pixel counts, which the glyph loop may widen.
    font->ascent = std::max(0, CeilPixels(face->size->metrics.ascender));
    font->descent = std::max(0, CeilPixels(-face->size->metrics.descender));
    for (int code = first; code <= last && ok; ++code) {
      RasterGlyph& glyph = font->glyphs[code];
      // Each code in range is reset first, so a missing or failed glyph is left empty with present
      // false.
      glyph = RasterGlyph{};
      const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
      if (index == 0) continue;  // no glyph: the code stays empty
      // A glyph that fails to load is skipped like a missing one, whereas an unusable bitmap stops
      // the whole font.
      if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) continue;
      const FT_GlyphSlot slot = face->glyph;
      if (!CopyBitmap(slot->bitmap, &glyph)) {
        *error = "glyph for code " + std::to_string(code) + " has an unusable bitmap";
        ok = false;
        break;
      }
      glyph.present = true;
      glyph.left = slot->bitmap_left;
      glyph.top = slot->bitmap_top;
      glyph.advance = std::max(0, RoundPixels(slot->advance.x));
      const int limit = 4 * kMaxPixelSize;  // far beyond any sane glyph at the largest size
      if (glyph.advance > limit || glyph.left < -limit || glyph.left > limit || glyph.top < -limit ||
          glyph.top > limit) {
        *error = "glyph for code " + std::to_string(code) + " has unreasonable metrics";
        ok = false;
        break;
      }
      if (glyph.rows > 0) {
        // Widening to each glyph's ink makes the glyph area cover every bitmap: top 12 with 15
        // rows needs an ascent of 12 and a descent of 3.
        font->ascent = std::max(font->ascent, glyph.top);
        font->descent = std::max(font->descent, glyph.rows - glyph.top);
      }
    }
  }
  // Cleanup runs on every path once FreeType has started, including failures of the face calls.
  if (face != nullptr) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return ok;
}

}  // namespace kbz::tools
