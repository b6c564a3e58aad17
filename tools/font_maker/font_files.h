// The font maker's outputs: the binary font file (version 2) and the font image with its text description.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "font_maker/font_raster.h"

namespace kbz::tools {

// Where a glyph sits in its cell. The engine steps the pen by width + 1 after a binary glyph and by the cell
// width after an image glyph, so a cell spans the glyph's advance (less the loader's extra column) and widens
// only for ink that overhangs it; both formats then space text the same way.
struct GlyphCell {
  int x0 = 0;     // the cell's left edge relative to the pen (0, or negative for ink left of the pen)
  int width = 0;  // binary glyph width; the pen step is width + 1
  int step = 0;   // pen step of both formats; 0 for a code without glyph (its image cell is empty)
};
GlyphCell CellOf(const RasterGlyph& glyph);

// Rows of glyph area (ascent + descent); the font image adds its marker row below, and both formats step
// lines by that image height.
int GlyphAreaRows(const RasterFont& font);

// The whole binary font file; empty (with error) when a value does not fit its field.
std::string EncodeKft(const RasterFont& font, const std::string& description, std::string* error);

// The font image: cells side by side in code order, a marker pixel in the bottom row before each cell and one
// after the last. RGBA bytes, white with the coverage in alpha. False (with error) when it is too wide.
bool BuildFontImage(const RasterFont& font, std::vector<uint8_t>* rgba, int* width, int* height, std::string* error);

// The three-line description: image name, first code, last code, each ending in CR LF. Empty when the name
// cannot be read back (empty, too long for a line, or holding a line break).
std::string EncodeDescription(const std::string& imageName, int first, int last);

// The widest font image the image decoder accepts.
constexpr int kMaxImageWidth = 16384;
// Longest image name that fits a description line with its CR LF (lines are read with room for 510).
constexpr size_t kMaxImageNameLength = 508;
// Longest description string the binary format allows.
constexpr size_t kMaxDescriptionLength = 511;

}  // namespace kbz::tools
