// The drawing state and services (placeholder until the renderer lands): accept and draw nothing.
#include "render/render.h"

namespace kbz {

namespace {
// Only written, never read: it keeps the last accepted target.
Bitmap* g_target = nullptr;
}

// Null returns true and keeps the previous target. A bitmap without pixels or with a side below 1
// returns false and also keeps it.
bool SetRenderTarget(Bitmap* target) {
  if (target == nullptr) return true;
  if (target->pixels == nullptr || target->width < 1 || target->height < 1) return false;
  g_target = target;
  return true;
}
bool SetBlendMode(int32_t, int32_t) { return true; }
void SetAlpha(float) {}
// Stores nothing and returns 0 for any input.
uint32_t SetColor(float, float, float, float) { return 0; }
// Keeps the low 8 bits of each argument, with alpha in the top byte. For example, (257, 2, 3, -1)
// packs as 0xFF010203.
uint32_t PackColor(int32_t r, int32_t g, int32_t b, int32_t a) {
  return (static_cast<uint32_t>(a & 0xFF) << 24) | (static_cast<uint32_t>(r & 0xFF) << 16) |
         (static_cast<uint32_t>(g & 0xFF) << 8) | static_cast<uint32_t>(b & 0xFF);
}
void InstallBlitters() {}
void SelectFrameBufferTarget(Bitmap* frameBuffer) { g_target = frameBuffer; }
void DrawBitmap(Bitmap*, int32_t, int32_t) {}
void DrawBitmapPart(Bitmap*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void FillRect(int32_t, int32_t, int32_t, int32_t) {}
void DrawLine(int32_t, int32_t, int32_t, int32_t, int32_t) {}

}  // namespace kbz
