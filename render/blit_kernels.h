// The inner loops behind the blit routines and the fills, one table per instruction set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kbz {

// A rectangle of source pixels onto a rectangle of destination pixels of the same size. Strides are in
// pixels. Width and height are at least 1.
struct BlitJob {
  const uint32_t* src;
  ptrdiff_t srcStride;
  uint32_t* dst;
  ptrdiff_t dstStride;
  int32_t width;
  int32_t height;
};

// A rectangle of destination pixels.
struct FillJob {
  uint32_t* dst;
  ptrdiff_t dstStride;
  int32_t width;
  int32_t height;
};

// In the comments, S and D are the source and destination pixels, S_c and D_c a channel, S_a the source
// alpha, and k a blend factor from 0 to 255. Only the colour channels are blended; the blending kernels
// keep the destination alpha.
struct BlitKernels {
  void (*copy)(const BlitJob& job);                                   // D = S
  void (*add)(const BlitJob& job);                                    // D_c = min(255, S_c + D_c), all four channels
  void (*addScaled)(const BlitJob& job, uint32_t k);                  // D_c = min(255, D_c + (S_c x k) >> 8)
  void (*addAlpha)(const BlitJob& job, uint32_t a);                   // as addScaled with k = (S_a x a) >> 8 per pixel
  void (*blend)(const BlitJob& job, uint32_t k);                      // D_c = (S_c x k + D_c x (256 - k)) >> 8
  void (*blendAlpha)(const BlitJob& job, uint32_t a);                 // as blend with k = (S_a x a) >> 8 per pixel
  void (*copyVisible)(const BlitJob& job);                            // D = S where S_a != 0
  void (*copyAboveHalf)(const BlitJob& job);                          // D = S where S_a > 128
  void (*fill)(const FillJob& job, uint32_t color);                   // D = color
  void (*fillBlend)(const FillJob& job, uint32_t color, uint32_t a);  // blend with S = color, k = a
};

// The same loops with every source pixel tinted first: S_c becomes (S_c x (T_c + 1)) >> 8 for the colour
// channels of the tint T = 0xAARRGGBB, S_a stays (the tint's alpha plays no part here), and the formula then
// runs on the tinted pixel.
struct TintedKernels {
  void (*copy)(const BlitJob& job, uint32_t tint);
  void (*add)(const BlitJob& job, uint32_t tint);
  void (*addScaled)(const BlitJob& job, uint32_t k, uint32_t tint);
  void (*addAlpha)(const BlitJob& job, uint32_t a, uint32_t tint);
  void (*blend)(const BlitJob& job, uint32_t k, uint32_t tint);
  void (*blendAlpha)(const BlitJob& job, uint32_t a, uint32_t tint);
  void (*copyVisible)(const BlitJob& job, uint32_t tint);
  void (*copyAboveHalf)(const BlitJob& job, uint32_t tint);
};

// The plain formulas, pixel by pixel, rows top to bottom and pixels left to right: the reference every other
// table must match byte for byte, and the path for processors without a vector table.
const BlitKernels& ScalarKernels();
const TintedKernels& ScalarTintedKernels();
// Null when this build has no such table.
const BlitKernels* Sse2Kernels();
const BlitKernels* Avx2Kernels();
const TintedKernels* Sse2TintedKernels();
const TintedKernels* Avx2TintedKernels();

}  // namespace kbz

namespace kbz {

// The tables of the current vector level (CurrentBlitLevel()).
const BlitKernels& ActiveKernels();
const TintedKernels& ActiveTintedKernels();

}  // namespace kbz
