// The reference loops of transformed drawing: the formulas pixel by pixel, and the table choice.
#include "platform/cpu_features.h"
#include "render/blitters.h"
#include "render/ext_kernels.h"
#include "render/ext_pixel.h"

namespace kbz {

namespace {

// Positions step in 64 bits, so any rectangle size works. The caller must keep every position
// inside the rectangle, because nothing here clamps the index.
void Nearest(uint32_t* out, int32_t n, const SampleSpan& span) {
  int64_t u = span.u, v = span.v;
  for (int32_t j = 0; j < n; ++j, u += span.du, v += span.dv) out[j] = span.origin[(v >> 16) * span.stride + (u >> 16)];
}

// Each pixel goes through BilinearPixel, which moves the position back half a pixel and clamps the
// four taps to the rectangle's edges.
void Bilinear(uint32_t* out, int32_t n, const SampleSpan& span) {
  int64_t u = span.u, v = span.v;
  for (int32_t j = 0; j < n; ++j, u += span.du, v += span.dv) out[j] = BilinearPixel(span, u, v);
}

const ExtKernels kScalar = {Nearest, Bilinear};

}  // namespace

const ExtKernels& ScalarExtKernels() { return kScalar; }

// Falls back to the scalar table when the level has no table in this build (a null accessor) or is
// neither AVX2 nor SSE2.
const ExtKernels& ActiveExtKernels() {
  const ExtKernels* table = nullptr;
  switch (CurrentBlitLevel()) {
    case platform::CpuLevel::Avx2:
      table = Avx2ExtKernels();
      break;
    case platform::CpuLevel::Sse2:
      table = Sse2ExtKernels();
      break;
    default:
      break;
  }
  return table != nullptr ? *table : kScalar;
}

}  // namespace kbz
