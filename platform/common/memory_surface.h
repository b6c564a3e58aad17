// A display surface in system memory, shared by the backends' displays: a back surface holds width x height
// pixels in rows `pitch` bytes apart, the backend choosing how rows are padded; a primary surface (the
// screen) holds no pixels and cannot be locked. Lock and Unlock pair up; a lost surface refuses the lock
// until it is restored.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display.h"

namespace kbz::platform {

// Bytes per pixel of a surface depth (32, 24 or 16 bits); 0 for any other depth.
inline int32_t BytesPerPixel(int32_t depth) { return depth == 32 ? 4 : depth == 24 ? 3 : depth == 16 ? 2 : 0; }

// How a back surface lays out its rows: each row of pixels rounded up to a multiple of `align` bytes, then
// `extra` bytes more; the memory, padding included, starts filled with `fill`.
struct RowLayout {
  int32_t align = 4;
  int32_t extra = 0;
  uint8_t fill = 0;
};

class MemorySurface : public Surface {
 public:
  enum class Role { Primary, Back };

  MemorySurface(Role role, int32_t width, int32_t height, int32_t depth, const RowLayout& layout);

  // Back surfaces only: DisplayError::SurfaceLost when lost, DisplayError::SurfaceBusy when locked already.
  Result Lock(SurfaceLock* lock) override;
  Result Unlock() override;
  // Gives a lost surface back (the backend refuses where it must, then calls this).
  Result Restore() override;
  int32_t width() const override { return width_; }
  int32_t height() const override { return height_; }
  int32_t depth() const override { return depth_; }

  Role role() const { return role_; }
  bool locked() const { return locked_; }
  const uint8_t* bits() const { return memory_.data(); }
  int32_t pitch() const { return pitch_; }

  // Set when the surface's memory is taken away (by a fault, or the device); cleared by Restore.
  bool lost = false;

 private:
  Role role_;
  int32_t width_, height_, depth_;
  int32_t pitch_ = 0;
  std::vector<uint8_t> memory_;
  bool locked_ = false;
};

}  // namespace kbz::platform
