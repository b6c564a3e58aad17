// The drawing services: whole and partial bitmaps through the current blit routine, filled rectangles and
// lines. Each call rejects and clips once, in 64-bit arithmetic so that no coordinate sum can overflow; the
// inner loops then run without bounds checks.
#include <cstddef>
#include <cstdint>

#include "render/blit_kernels.h"
#include "render/draw_clip.h"
#include "render/draw_state.h"
#include "render/render.h"

namespace kbz {

// The render target, or null while there is none that can be drawn into.
Bitmap* DrawTarget() {
  Bitmap* target = CurrentDrawState().renderTarget;
  if (target == nullptr || target->pixels == nullptr || target->width < 1 || target->height < 1) return nullptr;
  return target;
}

bool ClipBitmapPart(const Bitmap* target, int64_t x, int64_t y, int64_t left, int64_t top, int64_t right,
                    int64_t bottom, Rect* sourceOut, Rect* destOut) {
  const int64_t targetWidth = target->width;
  const int64_t targetHeight = target->height;
  int64_t destLeft = x;
  int64_t destTop = y;
  int64_t destRight = x + right - left;
  int64_t destBottom = y + bottom - top;
  if (destRight < 0 || destBottom < 0 || x >= targetWidth || y >= targetHeight) return false;
  int64_t srcLeft = left;
  int64_t srcTop = top;
  int64_t srcRight = right;
  int64_t srcBottom = bottom;
  if (x < 0) {
    srcLeft = left - x;
    destLeft = 0;
  }
  if (y < 0) {
    srcTop = top - y;
    destTop = 0;
  }
  if (destRight >= targetWidth) {
    srcRight = right - (destRight - targetWidth);
    destRight = targetWidth;
  }
  if (destBottom >= targetHeight) {
    srcBottom = bottom - (destBottom - targetHeight);
    destBottom = targetHeight;
  }
  if (destRight - destLeft <= 0 || destBottom - destTop <= 0 || srcRight - srcLeft <= 0 || srcBottom - srcTop <= 0) {
    return false;
  }
  // Every value now lies within the two bitmaps' sizes.
  *sourceOut = {static_cast<int32_t>(srcLeft), static_cast<int32_t>(srcTop), static_cast<int32_t>(srcRight),
                static_cast<int32_t>(srcBottom)};
  *destOut = {static_cast<int32_t>(destLeft), static_cast<int32_t>(destTop), static_cast<int32_t>(destRight),
              static_cast<int32_t>(destBottom)};
  return true;
}

namespace {

// Draws source rectangle (left, top)-(right, bottom), already checked to lie inside the bitmap, with its
// top-left corner at (x, y).
void DrawClipped(Bitmap* bitmap, int64_t x, int64_t y, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  Bitmap* target = DrawTarget();
  if (target == nullptr) return;
  Rect source;
  Rect dest;
  if (ClipBitmapPart(target, x, y, left, top, right, bottom, &source, &dest)) {
    CurrentDrawState().currentBlit(bitmap, &source, target, &dest);
  }
}

}  // namespace

void DrawBitmap(Bitmap* bitmap, int32_t x, int32_t y) {
  if (bitmap == nullptr || bitmap->width <= 0 || bitmap->height <= 0) return;
  DrawClipped(bitmap, x, y, 0, 0, bitmap->width, bitmap->height);
}

void DrawBitmapPart(Bitmap* bitmap, int32_t x, int32_t y, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (bitmap == nullptr || bitmap->width <= 0 || bitmap->height <= 0) return;
  if (left < 0 || top < 0 || right > bitmap->width || bottom > bitmap->height) return;
  DrawClipped(bitmap, x, y, left, top, right, bottom);
}

void FillRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  Bitmap* target = DrawTarget();
  if (target == nullptr || width <= 0 || height <= 0) return;
  int64_t left = x;
  int64_t top = y;
  int64_t w = width;
  int64_t h = height;
  if (left + w < 0 || top + h < 0 || left >= target->width || top >= target->height) return;
  if (left + w > target->width) w = target->width - left;
  if (top + h > target->height) h = target->height - top;
  if (left < 0) {
    w += left;
    left = 0;
  }
  if (top < 0) {
    h += top;
    top = 0;
  }
  if (w <= 0 || h <= 0) return;

  const DrawState& state = CurrentDrawState();
  const ptrdiff_t stride = target->width;
  const FillJob job = {target->pixels + top * stride + left, stride, static_cast<int32_t>(w), static_cast<int32_t>(h)};
  const bool copyMode = state.srcFactor == 1 && state.dstFactor == 0;
  const bool blendMode = state.srcFactor == 2 && state.dstFactor == 4;
  if (state.globalAlpha >= 1.0f || copyMode) {
    ActiveKernels().fill(job, state.currentColor);
  } else if (blendMode) {
    ActiveKernels().fillBlend(job, state.currentColor, static_cast<uint32_t>(GlobalAlphaByte()));
  }
}

// Steps along the major axis in 16.16 fixed point. Pixel j of the n pixels sits at major coordinate
// start + j x step and minor coordinate start + ((j x slope) >> 16), which is what adding the slope once per
// pixel gives. The arithmetic is 64-bit, so any pair of int32 end points is defined (for deltas within
// 32767 it is the 32-bit result), and only the pixels whose major coordinate lies inside the target are
// visited.
void DrawLine(int32_t /*ignored*/, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  Bitmap* target = DrawTarget();
  if (target == nullptr) return;
  const int64_t dx = static_cast<int64_t>(x1) - x0;
  const int64_t dy = static_cast<int64_t>(y1) - y0;
  const int64_t absDx = dx < 0 ? -dx : dx;
  const int64_t absDy = dy < 0 ? -dy : dy;
  const bool steep = absDy > absDx;
  const int64_t major = steep ? dy : dx;
  const int64_t minor = steep ? dx : dy;
  const int64_t n = steep ? absDy : absDx;
  if (n == 0) return;
  const int64_t step = major < 0 ? -1 : 1;
  const int64_t slope = minor * 65536 / n;

  const int64_t majorStart = steep ? y0 : x0;
  const int64_t minorStart = steep ? x0 : y0;
  const int64_t majorLimit = steep ? target->height : target->width;
  const int64_t minorLimit = steep ? target->width : target->height;
  // The j whose major coordinate majorStart + j x step lies in [0, majorLimit).
  int64_t first = step > 0 ? -majorStart : majorStart - majorLimit + 1;
  int64_t last = step > 0 ? majorLimit - majorStart : majorStart + 1;  // exclusive
  if (first < 0) first = 0;
  if (last > n) last = n;

  const ptrdiff_t stride = target->width;
  const uint32_t color = CurrentDrawState().currentColor;
  for (int64_t j = first; j < last; ++j) {
    const int64_t along = majorStart + j * step;
    const int64_t across = minorStart + ((j * slope) >> 16);
    if (across < 0 || across >= minorLimit) continue;
    const int64_t column = steep ? across : along;
    const int64_t row = steep ? along : across;
    target->pixels[row * stride + column] = color;
  }
}

}  // namespace kbz
