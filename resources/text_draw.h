// How the text renderer puts a glyph on the render target: DrawBitmap, unless a test or benchmark swaps in
// its own routine to see or time the calls.
#pragma once

#include <cstdint>

#include "kebzo/bitmap.h"

namespace kbz {

using GlyphDrawFn = void (*)(Bitmap* bitmap, int32_t x, int32_t y);

// Null restores DrawBitmap.
void SetGlyphDrawer(GlyphDrawFn draw);

}  // namespace kbz
