// Limits of the font loaders: what a font file may ask for before it counts as bad.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kbz {

// Widest and tallest glyph of a text font (its cells and the font image's height). Larger sizes make the whole
// font bad rather than allocating for them. Binary glyphs have no such cap: a glyph without pixels allocates
// nothing, and the pixels of the others must be in the file.
inline constexpr int32_t kMaxGlyphSide = 1024;
// Longest description string of a binary font file, its zero byte not counted.
inline constexpr size_t kMaxFontDescription = 511;
// Characters read per line of a text font description.
inline constexpr int kDescriptionLineChars = 510;

}  // namespace kbz
