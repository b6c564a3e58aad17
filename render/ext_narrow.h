// Sampling loops on 32-bit positions, shared by the vector tables: they serve rectangles whose 16.16 positions
// and pixel offsets fit in 31 bits (SmallSpan), which is every rectangle of a bitmap up to 32767 pixels on a
// side and 2^31 pixels in all. Internal linkage: the header is compiled with different instruction sets.
#pragma once

#include <cstdint>

#include "render/ext_kernels.h"

namespace kbz {
namespace {

inline bool SmallSpan(const SampleSpan& span) {
  return span.width <= 32767 && span.height <= 32767 &&
         static_cast<int64_t>(span.stride) * span.height <= int64_t{0x7FFFFFFF};
}

// Positions step as unsigned 32-bit numbers: every position the loop reads lies in 0 to 2^31 - 1, and the
// step after the last may wrap without harm.
inline void NearestNarrow(uint32_t* out, int32_t n, const SampleSpan& span) {
  uint32_t u = static_cast<uint32_t>(span.u);
  const uint32_t du = static_cast<uint32_t>(span.du);
  const uint32_t stride = static_cast<uint32_t>(span.stride);
  if (span.dv == 0) {
    const uint32_t* row = span.origin + (static_cast<uint32_t>(span.v) >> 16) * stride;
    for (int32_t j = 0; j < n; ++j, u += du) out[j] = row[u >> 16];
    return;
  }
  uint32_t v = static_cast<uint32_t>(span.v);
  const uint32_t dv = static_cast<uint32_t>(span.dv);
  for (int32_t j = 0; j < n; ++j, u += du, v += dv) out[j] = span.origin[(v >> 16) * stride + (u >> 16)];
}

// Both halves of a 0x00XX00YY pair blended with 8-bit weights (256 - f, f), then shifted right by 8: each
// product stays below 65536 within its half.
inline uint32_t LerpPairs(uint32_t a, uint32_t b, uint32_t f) { return ((a * (256 - f) + b * f) >> 8) & 0x00FF00FFu; }

inline uint32_t ClampTap32(int32_t i, int32_t size) {
  return static_cast<uint32_t>(i < 0 ? 0 : (i >= size ? size - 1 : i));
}

// The bilinear formula with two channels per 32-bit product.
inline uint32_t BilinearNarrowPixel(const SampleSpan& span, uint32_t u, uint32_t v) {
  const int32_t uc = static_cast<int32_t>(u) - 32768;
  const int32_t vc = static_cast<int32_t>(v) - 32768;
  const uint32_t fx = static_cast<uint32_t>(uc >> 8) & 0xFFu;
  const uint32_t fy = static_cast<uint32_t>(vc >> 8) & 0xFFu;
  const uint32_t i0 = ClampTap32(uc >> 16, span.width), i1 = ClampTap32((uc >> 16) + 1, span.width);
  const uint32_t stride = static_cast<uint32_t>(span.stride);
  const uint32_t* row0 = span.origin + ClampTap32(vc >> 16, span.height) * stride;
  const uint32_t* row1 = span.origin + ClampTap32((vc >> 16) + 1, span.height) * stride;
  const uint32_t p00 = row0[i0], p01 = row0[i1], p10 = row1[i0], p11 = row1[i1];
  const uint32_t lowMask = 0x00FF00FFu;
  const uint32_t topRb = LerpPairs(p00 & lowMask, p01 & lowMask, fx);
  const uint32_t topGa = LerpPairs((p00 >> 8) & lowMask, (p01 >> 8) & lowMask, fx);
  const uint32_t bottomRb = LerpPairs(p10 & lowMask, p11 & lowMask, fx);
  const uint32_t bottomGa = LerpPairs((p10 >> 8) & lowMask, (p11 >> 8) & lowMask, fx);
  return LerpPairs(topRb, bottomRb, fy) | LerpPairs(topGa, bottomGa, fy) << 8;
}

inline void BilinearNarrow(uint32_t* out, int32_t n, const SampleSpan& span) {
  uint32_t u = static_cast<uint32_t>(span.u), v = static_cast<uint32_t>(span.v);
  const uint32_t du = static_cast<uint32_t>(span.du), dv = static_cast<uint32_t>(span.dv);
  for (int32_t j = 0; j < n; ++j, u += du, v += dv) out[j] = BilinearNarrowPixel(span, u, v);
}

}  // namespace
}  // namespace kbz
