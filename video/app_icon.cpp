// The application's window icon: a yellow comet on a dark blue rounded square, drawn once into a static block.
#include "video/app_icon.h"

#include <cstdint>

namespace kbz {

namespace {

constexpr int kSize = 32;

uint32_t Pixel(int x, int y) {
  // Rounded square: the corners' outside is transparent.
  const int cx = x < 4 ? 4 - x : (x > kSize - 5 ? x - (kSize - 5) : 0);
  const int cy = y < 4 ? 4 - y : (y > kSize - 5 ? y - (kSize - 5) : 0);
  if (cx * cx + cy * cy > 16) return 0x00000000u;
  // The comet's head at (20, 11), radius 5, and its tail falling to the lower left.
  const int hx = x - 20, hy = y - 11;
  if (hx * hx + hy * hy <= 25) return 0xFFFFE040u;
  const int along = (20 - x) + (y - 11);  // distance along the tail's direction, times sqrt 2
  const int across = (20 - x) - (y - 11);
  if (along > 0 && along < 26 && across * across * 26 <= 36 * (26 - along)) return 0xFFF0A020u;
  return 0xFF1A2850u;
}

struct Icon {
  uint32_t pixels[kSize * kSize];
  platform::IconImage image;
  Icon() {
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) pixels[y * kSize + x] = Pixel(x, y);
    image = platform::IconImage{kSize, kSize, pixels};
  }
};

}  // namespace

const platform::IconImage* AppIcon() {
  static const Icon icon;
  return &icon.image;
}

}  // namespace kbz
