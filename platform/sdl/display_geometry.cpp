// Window and display arithmetic of the SDL2 backend.
#include "platform/sdl/display_geometry.h"

namespace kbz::platform {

// Computed in 64 bits so extreme sizes cannot overflow. For example, a 1024×768 screen, a 1040×808
// outer window and a caption of 30 give x = -8 and y = -20, and y is then lowered by a further 15
// to -35.
WindowPosition CentreOuterWindow(int32_t screenWidth, int32_t screenHeight, int32_t outerWidth, int32_t outerHeight,
                                 int32_t captionHeight) {
  WindowPosition p;
  p.x = static_cast<int32_t>((int64_t{screenWidth} - outerWidth) / 2);
  p.y = static_cast<int32_t>((int64_t{screenHeight} - outerHeight) / 2);
  if (p.y < 0) p.y -= captionHeight / 2;
  return p;
}

int32_t DepthFromBytesPerPixel(int32_t bytesPerPixel) {
  switch (bytesPerPixel) {
    case 4:
      return 32;
    case 3:
      return 24;
    case 2:
      return 16;
    default:
      return 0;
  }
}

int32_t PointsForPixels(int32_t wantedPixels, int32_t points, int32_t pixels) {
  if (points <= 0 || pixels <= 0 || points == pixels) return wantedPixels;
  // Rounds to the nearest point. For example, wanted 800 with points 1 and pixels 2 gives (800 +
  // 1) / 2 = 400.
  const int64_t scaled = (int64_t{wantedPixels} * points + pixels / 2) / pixels;
  return scaled < 1 ? 1 : static_cast<int32_t>(scaled);
}

}  // namespace kbz::platform
