// The inner loops of transformed drawing, one table per instruction set: fetching a run of samples from a source
// rectangle along a line of destination pixels. Tinting and blending them into the target is left to the blit
// kernels (blit_kernels.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kbz {

// n destination pixels in a row, sampling a source rectangle. Positions are 16.16 fixed point relative to the
// rectangle's top-left corner, mirrors already applied: pixel j samples (u + j x du, v + j x dv). The caller
// guarantees 0 <= u + j x du < width << 16 and 0 <= v + j x dv < height << 16 for every j < n.
struct SampleSpan {
  const uint32_t* origin;  // the rectangle's top-left pixel
  ptrdiff_t stride;        // pixels per source row
  int32_t width;           // of the rectangle, at least 1
  int32_t height;
  int64_t u, v;
  int64_t du, dv;
};

struct ExtKernels {
  // out[j] = the rectangle's pixel (u_j >> 16, v_j >> 16).
  void (*nearest)(uint32_t* out, int32_t n, const SampleSpan& span);
  // out[j] = the four pixels around (u_j - 0.5, v_j - 0.5), taps clamped to the rectangle, blended per channel
  // (alpha too) by the 8-bit fractions: horizontally, then vertically, each step truncated.
  void (*bilinear)(uint32_t* out, int32_t n, const SampleSpan& span);
};

// The plain formulas, pixel by pixel.
const ExtKernels& ScalarExtKernels();
// Null when this build has no such table.
const ExtKernels* Sse2ExtKernels();
const ExtKernels* Avx2ExtKernels();

// The table of the blitters' current vector level (CurrentBlitLevel()).
const ExtKernels& ActiveExtKernels();

}  // namespace kbz
