// Window and display arithmetic of the SDL2 backend, kept free of SDL so that it can be tested alone: the
// main window's centring rule, depths from bytes per pixel, and sizes in points for a client area in pixels.
#pragma once

#include <cstdint>

namespace kbz::platform {

struct WindowPosition {
  int32_t x = 0;
  int32_t y = 0;
};

// The outer window's top-left corner: x = (screen width - outer width) / 2 and y = (screen height - outer
// height) / 2, both truncating toward zero; a negative y is lowered by a further caption height / 2.
WindowPosition CentreOuterWindow(int32_t screenWidth, int32_t screenHeight, int32_t outerWidth, int32_t outerHeight,
                                 int32_t captionHeight);

// 32, 24 or 16 for 4, 3 or 2 bytes per pixel (a 24-bit colour stored in 32-bit words is a 32-bit display);
// 0 for anything else.
int32_t DepthFromBytesPerPixel(int32_t bytesPerPixel);

// The size in points that gives wantedPixels on a screen where the window's points map to its pixels as
// points : pixels (at least 1; the wanted size itself when the ratio is unknown).
int32_t PointsForPixels(int32_t wantedPixels, int32_t points, int32_t pixels);

}  // namespace kbz::platform
