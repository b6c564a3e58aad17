// One-pixel forms of tinting and sampling, used by the reference loops and by the vector loops' row ends.
// Everything here has internal linkage: the header is compiled with different instruction sets.
#pragma once

#include <cstdint>

#include "render/ext_kernels.h"

namespace kbz {
namespace {

inline int64_t ClampTap(int64_t i, int32_t size) { return i < 0 ? 0 : (i >= size ? size - 1 : i); }

// The bilinear sample at 16.16 position (u, v) of the span's rectangle.
inline uint32_t BilinearPixel(const SampleSpan& span, int64_t u, int64_t v) {
  const int64_t uc = u - 32768;
  const int64_t vc = v - 32768;
  const uint32_t fx = static_cast<uint32_t>(uc >> 8) & 0xFFu;
  const uint32_t fy = static_cast<uint32_t>(vc >> 8) & 0xFFu;
  const int64_t i0 = ClampTap(uc >> 16, span.width), i1 = ClampTap((uc >> 16) + 1, span.width);
  const int64_t j0 = ClampTap(vc >> 16, span.height), j1 = ClampTap((vc >> 16) + 1, span.height);
  const uint32_t* row0 = span.origin + j0 * span.stride;
  const uint32_t* row1 = span.origin + j1 * span.stride;
  const uint32_t p00 = row0[i0], p01 = row0[i1], p10 = row1[i0], p11 = row1[i1];
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t top = (((p00 >> shift) & 0xFFu) * (256 - fx) + ((p01 >> shift) & 0xFFu) * fx) >> 8;
    const uint32_t bottom = (((p10 >> shift) & 0xFFu) * (256 - fx) + ((p11 >> shift) & 0xFFu) * fx) >> 8;
    out |= ((top * (256 - fy) + bottom * fy) >> 8) << shift;
  }
  return out;
}

}  // namespace
}  // namespace kbz
