// The font maker's outputs: the binary font file (version 2) and the font image with its text description.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "font_maker/font_raster.h"

namespace kbz::tools {

// Where a glyph sits. The engine steps the pen by width + 1 after a binary glyph and by the cell width after an
// image glyph, so both formats get the same step: the glyph's advance, widened only when the ink is as wide as
// the advance (the binary bitmap is one column narrower than the step). The binary glyph keeps the ink exactly
// where the font puts it, moving its bitmap with offsetX; an image cell has no offset, so ink that overhangs
// the cell is moved inside it.
struct GlyphCell {
  int step = 0;       // pen step of both formats; 0 for a code without glyph (its image cell is empty)
  int width = 0;      // binary glyph width: step - 1
  int offsetX = 0;    // binary: the bitmap's left edge relative to the pen
  int binaryInk = 0;  // binary: the ink's first column inside the bitmap
  int imageInk = 0;   // image: the ink's first column inside the cell
};
GlyphCell CellOf(const RasterGlyph& glyph);

// Measures every glyph by its ink: blank columns at the edges of FreeType's bitmap are cut off first (a box
// one column wider than the ink would otherwise widen the step). Then, ink exactly as wide as its advance would
// need one more column than the binary format's step gives, so that glyph's step would grow by one (digits of
// uneven widths, a monospaced font no longer monospaced). For such glyphs the weaker of the two edge columns (the
// one with less coverage, usually faint anti-aliasing) is dropped instead. Wider ink, a real overhang, is kept
// whole and widens the step.
void FitInkToAdvances(RasterFont* font);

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
