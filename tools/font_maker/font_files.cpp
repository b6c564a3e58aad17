// Writing the binary font file, the font image with marker pixels, and the image's text description.
#include "font_maker/font_files.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace kbz::tools {

namespace {

constexpr uint8_t kMarker[4] = {255, 0, 255, 255};  // opaque magenta; only its alpha matters to the loader

void PutU8(std::string& out, unsigned value) { out.push_back(static_cast<char>(value & 0xFF)); }
void PutU16(std::string& out, unsigned value) {
  PutU8(out, value);
  PutU8(out, value >> 8);
}
void PutI32(std::string& out, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  PutU16(out, bits & 0xFFFF);
  PutU16(out, bits >> 16);
}

}  // namespace

GlyphCell CellOf(const RasterGlyph& glyph) {
  GlyphCell cell;
  if (!glyph.present) return cell;
  cell.step = std::max({glyph.advance, glyph.width + 1, 1});
  cell.width = cell.step - 1;
  // The bitmap [offsetX, offsetX + width) must cover the ink [left, left + width of ink); prefer 0.
  cell.offsetX = std::clamp(0, glyph.left + glyph.width - cell.width, glyph.left);
  cell.binaryInk = glyph.left - cell.offsetX;
  cell.imageInk = std::clamp(glyph.left, 0, cell.step - glyph.width);
  return cell;
}

namespace {

// Whether column x of the glyph's bitmap has any ink.
bool ColumnInked(const RasterGlyph& glyph, int x) {
  for (int y = 0; y < glyph.rows; ++y)
    if (glyph.coverage[static_cast<size_t>(y) * glyph.width + x] != 0) return true;
  return false;
}

// Cuts the blank columns at both edges of the bitmap (FreeType's box may hold one), so that the glyph is
// measured by its ink; a bitmap without ink becomes empty.
void TrimBlankColumns(RasterGlyph* glyph) {
  int first = 0;
  while (first < glyph->width && !ColumnInked(*glyph, first)) ++first;
  int end = glyph->width;
  while (end > first && !ColumnInked(*glyph, end - 1)) --end;
  if (first == 0 && end == glyph->width) return;
  const int width = end - first;
  std::vector<uint8_t> kept;
  kept.reserve(static_cast<size_t>(width) * glyph->rows);
  for (int y = 0; y < glyph->rows && width > 0; ++y) {
    const auto row = glyph->coverage.begin() + static_cast<std::ptrdiff_t>(y) * glyph->width;
    kept.insert(kept.end(), row + first, row + end);
  }
  glyph->coverage.swap(kept);
  glyph->left += first;
  glyph->width = width;
  if (width == 0) glyph->rows = 0;
}

}  // namespace

void FitInkToAdvances(RasterFont* font) {
  for (RasterGlyph& glyph : font->glyphs) {
    if (glyph.present && glyph.width > 0) TrimBlankColumns(&glyph);
    if (!glyph.present || glyph.width < 2 || glyph.rows == 0 || glyph.width != glyph.advance) continue;
    uint64_t leftSum = 0, rightSum = 0;
    for (int y = 0; y < glyph.rows; ++y) {
      leftSum += glyph.coverage[static_cast<size_t>(y) * glyph.width];
      rightSum += glyph.coverage[static_cast<size_t>(y) * glyph.width + glyph.width - 1];
    }
    const bool dropLeft = leftSum < rightSum;
    std::vector<uint8_t> kept;
    kept.reserve(static_cast<size_t>(glyph.width - 1) * glyph.rows);
    for (int y = 0; y < glyph.rows; ++y) {
      const auto row = glyph.coverage.begin() + static_cast<std::ptrdiff_t>(y) * glyph.width;
      kept.insert(kept.end(), row + (dropLeft ? 1 : 0), row + glyph.width - (dropLeft ? 0 : 1));
    }
    glyph.coverage.swap(kept);
    glyph.width -= 1;
    if (dropLeft) glyph.left += 1;
  }
}

int GlyphAreaRows(const RasterFont& font) { return std::max(1, font.ascent + font.descent); }

std::string EncodeKft(const RasterFont& font, const std::string& description, std::string* error) {
  if (description.size() > kMaxDescriptionLength || description.find('\0') != std::string::npos) {
    *error = "the description must be at most 511 bytes without zero bytes";
    return {};
  }
  std::string out = "KBZ_Font_v2";
  PutU8(out, 0);  // the byte after the magic is not read
  out += description;
  PutU8(out, 0);
  PutI32(out, font.ascent);  // baseline: rows from the line's top to the baseline
  PutI32(out, font.pixelSize);
  PutI32(out, GlyphAreaRows(font) + 1);
  for (unsigned i = 0; i < 256; ++i) PutU8(out, i);  // identity character map

  for (int code = 0; code < 256; ++code) {
    const RasterGlyph& glyph = font.glyphs[code];
    const GlyphCell cell = CellOf(glyph);
    const bool inRange = code >= font.first && code <= font.last && glyph.present;
    const int width = inRange ? cell.width : 0;
    const int height = inRange && width > 0 ? glyph.rows : 0;
    const int offsetY = height > 0 ? font.ascent - glyph.top : 0;
    const int offsetX = height > 0 ? cell.offsetX : 0;
    if (width > 0xFFFF || height > 0xFFFF || offsetY < SHRT_MIN || offsetY > SHRT_MAX || offsetX < SHRT_MIN ||
        offsetX > SHRT_MAX) {
      *error = "glyph " + std::to_string(code) + " is too large for the binary format";
      return {};
    }
    PutU16(out, static_cast<uint16_t>(static_cast<int16_t>(offsetY)));
    PutU16(out, static_cast<uint16_t>(static_cast<int16_t>(offsetX)));
    PutU16(out, static_cast<unsigned>(width + 1));  // the loader recomputes this as width + 1
    PutU16(out, static_cast<unsigned>(width));
    PutU16(out, static_cast<unsigned>(height));
    if (width == 0 || height == 0) continue;
    // Pixels B, G, R, A: white, with the ink placed at its bearing inside the cell.
    const int inkX = cell.binaryInk;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const int gx = x - inkX;
        const uint8_t alpha =
            gx >= 0 && gx < glyph.width ? glyph.coverage[static_cast<size_t>(y) * glyph.width + gx] : 0;
        out += "\xFF\xFF\xFF";
        PutU8(out, alpha);
      }
  }
  return out;
}

bool BuildFontImage(const RasterFont& font, std::vector<uint8_t>* rgba, int* width, int* height, std::string* error) {
  const int area = GlyphAreaRows(font);
  int64_t total = 1;  // the first marker
  for (int code = font.first; code <= font.last; ++code) total += CellOf(font.glyphs[code]).step + 1;
  if (total > kMaxImageWidth) {
    *error = "the font image would be " + std::to_string(total) + " pixels wide; the most is " +
             std::to_string(kMaxImageWidth) + " (use a smaller size or fewer characters)";
    return false;
  }
  *width = static_cast<int>(total);
  *height = area + 1;
  const size_t stride = static_cast<size_t>(*width) * 4;
  rgba->assign(stride * static_cast<size_t>(*height), 0);
  // White everywhere, transparent: the colour under zero alpha stays white like the binary glyphs'.
  for (size_t i = 0; i < rgba->size(); i += 4) (*rgba)[i] = (*rgba)[i + 1] = (*rgba)[i + 2] = 255;

  auto marker = [&](int x) {
    std::copy(kMarker, kMarker + 4, rgba->begin() + stride * area + static_cast<size_t>(x) * 4);
  };
  int x = 0;
  marker(x++);
  for (int code = font.first; code <= font.last; ++code) {
    const RasterGlyph& glyph = font.glyphs[code];
    const GlyphCell cell = CellOf(glyph);
    for (int gy = 0; gy < glyph.rows && cell.step > 0; ++gy) {
      const int y = font.ascent - glyph.top + gy;
      if (y < 0 || y >= area) continue;  // cannot happen: ascent and descent cover every glyph
      for (int gx = 0; gx < glyph.width; ++gx) {
        const int column = x + cell.imageInk + gx;
        (*rgba)[stride * y + static_cast<size_t>(column) * 4 + 3] =
            glyph.coverage[static_cast<size_t>(gy) * glyph.width + gx];
      }
    }
    x += cell.step;
    marker(x++);
  }
  return true;
}

std::string EncodeDescription(const std::string& imageName, int first, int last) {
  if (imageName.empty() || imageName.size() > kMaxImageNameLength ||
      imageName.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
    return {};
  return imageName + "\r\n" + std::to_string(first) + "\r\n" + std::to_string(last) + "\r\n";
}

}  // namespace kbz::tools
