// One-pixel forms of the blending formulas, used by the reference loops and by the vector loops' row ends.
// Everything here has internal linkage: the header is compiled with different instruction sets.
#pragma once

#include <cstdint>

namespace kbz {
namespace {

inline uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFFu; }

// (S_a x a) >> 8.
inline uint32_t AlphaFactor(uint32_t s, uint32_t a) { return (Channel(s, 24) * a) >> 8; }

inline uint32_t AddPixel(uint32_t s, uint32_t d) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t sum = Channel(s, shift) + Channel(d, shift);
    out |= (sum > 255 ? 255u : sum) << shift;
  }
  return out;
}

inline uint32_t AddScaledPixel(uint32_t s, uint32_t d, uint32_t k) {
  uint32_t out = d & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t sum = Channel(d, shift) + ((Channel(s, shift) * k) >> 8);
    out |= (sum > 255 ? 255u : sum) << shift;
  }
  return out;
}

// Each colour channel times (the tint's channel + 1), shifted right by 8; alpha kept.
inline uint32_t TintPixel(uint32_t s, uint32_t tint) {
  uint32_t out = s & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    out |= ((Channel(s, shift) * (Channel(tint, shift) + 1)) >> 8) << shift;
  }
  return out;
}

inline uint32_t BlendPixel(uint32_t s, uint32_t d, uint32_t k) {
  uint32_t out = d & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    out |= ((Channel(s, shift) * k + Channel(d, shift) * (256 - k)) >> 8) << shift;
  }
  return out;
}

}  // namespace
}  // namespace kbz
