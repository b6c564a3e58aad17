// Tinting on 128-bit SSE2 vectors, four pixels at a time; sampling on 32-bit positions (SSE2 has no gather).
#include "render/ext_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "render/ext_narrow.h"
#include "render/ext_pixel.h"

namespace kbz {
namespace {

// Red and blue in the low bytes of the 16-bit halves times their factors, green and alpha likewise with 256
// for alpha, so that alpha comes back unchanged in the high byte.
void Tint(uint32_t* out, const uint32_t* in, int32_t n, uint32_t tint) {
  const uint32_t r = ((tint >> 16) & 0xFFu) + 1, g = ((tint >> 8) & 0xFFu) + 1, b = (tint & 0xFFu) + 1;
  const __m128i rbFactor = _mm_set1_epi32(static_cast<int>(b | r << 16));
  const __m128i gaFactor = _mm_set1_epi32(static_cast<int>(g | 256u << 16));
  const __m128i lowBytes = _mm_set1_epi32(0x00FF00FF);
  const __m128i highBytes = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i rb = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(s, lowBytes), rbFactor), 8);
    const __m128i ga = _mm_mullo_epi16(_mm_srli_epi16(s, 8), gaFactor);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(rb, _mm_and_si128(ga, highBytes)));
  }
  for (; i < n; ++i) out[i] = TintPixel(in[i], tint);
}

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

const ExtKernels kSse2 = {Tint, Nearest, Bilinear};

}  // namespace

const ExtKernels* Sse2ExtKernels() { return &kSse2; }

}  // namespace kbz

#else

namespace kbz {
const ExtKernels* Sse2ExtKernels() { return nullptr; }
}  // namespace kbz

#endif
