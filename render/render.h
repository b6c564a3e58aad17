// The drawing state (render target, colour, global alpha, blend mode) and the drawing services.
#pragma once

#include <cstdint>

#include "kebzo/bitmap.h"
#include "kebzo/ext.h"

namespace kbz {

// Services of the drawing state.
bool SetRenderTarget(Bitmap* target);
bool SetBlendMode(int32_t srcFactor, int32_t dstFactor);
void SetAlpha(float alpha);
uint32_t SetColor(float red, float green, float blue, float alpha);
uint32_t PackColor(int32_t red, int32_t green, int32_t blue, int32_t alpha);

// Fills the blend table by the processor's features; called once by InitVideo.
void InstallBlitters();
// Makes a bitmap the render target without the service's checks (the frame buffer, at its creation).
// SetRenderTarget(null) returns to the last bitmap selected here.
void SelectFrameBufferTarget(Bitmap* frameBuffer);

// Drawing services.
void DrawBitmap(Bitmap* bitmap, int32_t x, int32_t y);
void DrawBitmapPart(Bitmap* bitmap, int32_t x, int32_t y, int32_t left, int32_t top, int32_t right, int32_t bottom);
void FillRect(int32_t x, int32_t y, int32_t width, int32_t height);
void DrawLine(int32_t ignored, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// The extension interface's drawing (kebzo/ext.h). Neither reads nor changes state beyond the render target,
// the blend mode and the global alpha, as DrawBitmapPart does.
void DrawBitmapTinted(Bitmap* bitmap, int32_t x, int32_t y, const Rect* src, uint32_t tint);
void DrawBitmapTransformed(Bitmap* bitmap, const Rect* src, const KbzTransform* transform);

}  // namespace kbz
