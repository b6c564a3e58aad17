// Tinted and transformed drawing: not written yet; both draw nothing.
#include "render/render.h"

namespace kbz {

void DrawBitmapTinted(Bitmap*, int32_t, int32_t, const Rect*, uint32_t) {}

void DrawBitmapTransformed(Bitmap*, const Rect*, const KbzTransform*) {}

}  // namespace kbz
