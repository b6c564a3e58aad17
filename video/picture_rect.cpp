// The picture's rectangle for each scale mode.
#include "video/picture_rect.h"

namespace kbz {

namespace {

platform::ScreenRect Centred(const platform::ScreenRect& area, int64_t width, int64_t height) {
  const int64_t left = area.left + (int64_t{area.right} - area.left - width) / 2;
  const int64_t top = area.top + (int64_t{area.bottom} - area.top - height) / 2;
  return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(left + width),
          static_cast<int32_t>(top + height)};
}

}  // namespace

platform::ScreenRect FitPicture(const platform::ScreenRect& area, int32_t width, int32_t height, ScaleMode mode) {
  const int64_t aw = int64_t{area.right} - area.left;
  const int64_t ah = int64_t{area.bottom} - area.top;
  if (mode == ScaleMode::Stretch || width <= 0 || height <= 0 || aw <= 0 || ah <= 0) return area;
  if (mode == ScaleMode::Integer) {
    const int64_t k = aw / width < ah / height ? aw / width : ah / height;
    if (k >= 1) return Centred(area, k * width, k * height);
  }
  // Aspect: the side that limits the scale fills the area; the other follows, rounded down, at least 1.
  int64_t pw = aw, ph = ah;
  if (aw * height <= ah * width)
    ph = aw * height / width;
  else
    pw = ah * width / height;
  if (pw < 1) pw = 1;
  if (ph < 1) ph = 1;
  return Centred(area, pw, ph);
}

}  // namespace kbz
