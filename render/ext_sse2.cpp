// Sampling on 32-bit positions for the SSE2 level (SSE2 has no gather).
#include "render/ext_kernels.h"

#if defined(__SSE2__)
#include "render/ext_narrow.h"

namespace kbz {
namespace {

void Nearest(uint32_t* out, int32_t n, const SampleSpan& span) {
  if (SmallSpan(span)) {
    NearestNarrow(out, n, span);
    return;
  }
  ScalarExtKernels().nearest(out, n, span);
}

void Bilinear(uint32_t* out, int32_t n, const SampleSpan& span) {
  if (SmallSpan(span)) {
    BilinearNarrow(out, n, span);
    return;
  }
  ScalarExtKernels().bilinear(out, n, span);
}

const ExtKernels kSse2 = {Nearest, Bilinear};

}  // namespace

const ExtKernels* Sse2ExtKernels() { return &kSse2; }

}  // namespace kbz

#else

namespace kbz {
const ExtKernels* Sse2ExtKernels() { return nullptr; }
}  // namespace kbz

#endif
