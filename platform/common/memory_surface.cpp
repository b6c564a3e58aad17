// Display surfaces in system memory.
#include "platform/common/memory_surface.h"

namespace kbz::platform {

MemorySurface::MemorySurface(Role role, int32_t width, int32_t height, int32_t depth, const RowLayout& layout)
    : role_(role), width_(width), height_(height), depth_(depth) {
  // A primary surface gets no memory and keeps pitch 0.
  if (role == Role::Back) {
    const int32_t row = width * BytesPerPixel(depth);
    const int32_t align = layout.align > 0 ? layout.align : 1;
    // For example, width 3 at depth 24 gives a 9-byte row, rounded to 12 with align 4, plus extra
    // 8 gives pitch 20. An align of 0 or below counts as 1.
    pitch_ = (row + align - 1) / align * align + layout.extra;
    memory_.assign(static_cast<size_t>(pitch_) * static_cast<size_t>(height), layout.fill);
  }
}

Result MemorySurface::Lock(SurfaceLock* lock) {
  if (role_ != Role::Back) return DisplayError::Generic;  // the screen itself is never locked
  // Lost is checked before the lock, so a lost surface that is locked still reports SurfaceLost.
  if (lost) return DisplayError::SurfaceLost;
  if (locked_) return DisplayError::SurfaceBusy;
  locked_ = true;
  lock->bits = memory_.data();
  lock->pitch = pitch_;
  return Ok;
}

Result MemorySurface::Unlock() {
  if (!locked_) return DisplayError::NotLocked;
  locked_ = false;
  return Ok;
}

Result MemorySurface::Restore() {
  // Only the flag is cleared: the pixels and the lock state stay as they were.
  lost = false;
  return Ok;
}

}  // namespace kbz::platform
