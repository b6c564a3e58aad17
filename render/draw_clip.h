// The drawing services' shared first steps: the render target they draw into and the clipping of a bitmap part.
#pragma once

#include <cstdint>

#include "kebzo/bitmap.h"

namespace kbz {

// The render target, or null while there is none that can be drawn into.
Bitmap* DrawTarget();

// Places the source rectangle (left, top)-(right, bottom), already checked to lie inside its bitmap, with its
// top-left corner at (x, y) of the target and clips both rectangles as DrawBitmapPart does. False when nothing
// is left to draw; otherwise both rectangles are non-empty, of one size and inside their bitmaps.
bool ClipBitmapPart(const Bitmap* target, int64_t x, int64_t y, int64_t left, int64_t top, int64_t right,
                    int64_t bottom, Rect* source, Rect* dest);

}  // namespace kbz
