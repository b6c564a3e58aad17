// Sampling on 256-bit AVX2 vectors, eight pixels at a time, the samples fetched with gathers.
// This file is compiled for AVX2 and only reached after the processor has reported it; nothing with external
// linkage may be defined here but the table's accessor.
#include "render/ext_kernels.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include "render/ext_narrow.h"

namespace kbz {
namespace {

using V = __m256i;

V Splat(uint32_t value) { return _mm256_set1_epi32(static_cast<int>(value)); }

// Positions of lanes 0 to 7: start + lane x step, as wrapping 32-bit numbers.
V Lanes(int64_t start, int64_t step) {
  return _mm256_add_epi32(
      Splat(static_cast<uint32_t>(start)),
      _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), Splat(static_cast<uint32_t>(step))));
}

V Gather(const uint32_t* base, V index) { return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), index, 4); }

// The span from pixel j on.
SampleSpan Advanced(const SampleSpan& span, int32_t j) {
  SampleSpan rest = span;
  rest.u += j * span.du;
  rest.v += j * span.dv;
  return rest;
}

void Nearest(uint32_t* out, int32_t n, const SampleSpan& span) {
  if (!SmallSpan(span)) {
    ScalarExtKernels().nearest(out, n, span);
    return;
  }
  V u = Lanes(span.u, span.du);
  const V du = Splat(static_cast<uint32_t>(span.du * 8));
  int32_t j = 0;
  if (span.dv == 0) {
    // Along a source row. Steps of at most one pixel keep eight samples within eight neighbouring pixels: one
    // load and a lane permutation replace the gather where those pixels lie inside the rectangle.
    const uint32_t* row = span.origin + (span.v >> 16) * span.stride;
    const bool narrowSteps = span.du >= -65536 && span.du <= 65536;
    int64_t position = span.u;
    for (; j + 8 <= n; j += 8, u = _mm256_add_epi32(u, du), position += 8 * span.du) {
      const V column = _mm256_srli_epi32(u, 16);
      if (narrowSteps) {
        const int64_t base = (position >> 16) - (span.du < 0 ? 7 : 0);
        if (base >= 0 && base + 8 <= span.width) {
          const V pixels = _mm256_loadu_si256(reinterpret_cast<const V*>(row + base));
          const V lanes = _mm256_sub_epi32(column, Splat(static_cast<uint32_t>(base)));
          _mm256_storeu_si256(reinterpret_cast<V*>(out + j), _mm256_permutevar8x32_epi32(pixels, lanes));
          continue;
        }
      }
      _mm256_storeu_si256(reinterpret_cast<V*>(out + j), Gather(row, column));
    }
  } else {
    V v = Lanes(span.v, span.dv);
    const V dv = Splat(static_cast<uint32_t>(span.dv * 8));
    const V stride = Splat(static_cast<uint32_t>(span.stride));
    for (; j + 8 <= n; j += 8, u = _mm256_add_epi32(u, du), v = _mm256_add_epi32(v, dv)) {
      const V index = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(v, 16), stride), _mm256_srli_epi32(u, 16));
      _mm256_storeu_si256(reinterpret_cast<V*>(out + j), Gather(span.origin, index));
    }
  }
  if (j < n) NearestNarrow(out + j, n - j, Advanced(span, j));
}

// (a x (256 - f) + b x f) in each 16-bit half; below 65536 for bytes a and b.
V Lerp16(V a, V b, V f, V inverse) {
  return _mm256_add_epi16(_mm256_mullo_epi16(a, inverse), _mm256_mullo_epi16(b, f));
}

void Bilinear(uint32_t* out, int32_t n, const SampleSpan& span) {
  if (!SmallSpan(span)) {
    ScalarExtKernels().bilinear(out, n, span);
    return;
  }
  const V half = Splat(32768);
  V u = _mm256_sub_epi32(Lanes(span.u, span.du), half);
  V v = _mm256_sub_epi32(Lanes(span.v, span.dv), half);
  const V du = Splat(static_cast<uint32_t>(span.du * 8));
  const V dv = Splat(static_cast<uint32_t>(span.dv * 8));
  const V stride = Splat(static_cast<uint32_t>(span.stride));
  const V zero = _mm256_setzero_si256(), one = Splat(1);
  const V lastColumn = Splat(static_cast<uint32_t>(span.width - 1));
  const V lastRow = Splat(static_cast<uint32_t>(span.height - 1));
  const V byte = Splat(0xFFu), all256 = Splat(256u | 256u << 16);
  const V lowBytes = Splat(0x00FF00FFu), highBytes = Splat(0xFF00FF00u);
  const auto clamp = [&](V i, V last) { return _mm256_min_epi32(_mm256_max_epi32(i, zero), last); };
  // Both halves of each lane hold the fraction.
  const auto fraction = [&](V position) {
    const V f = _mm256_and_si256(_mm256_srai_epi32(position, 8), byte);
    return _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
  };
  int32_t j = 0;
  for (; j + 8 <= n; j += 8, u = _mm256_add_epi32(u, du), v = _mm256_add_epi32(v, dv)) {
    const V i0 = _mm256_srai_epi32(u, 16);
    const V j0 = _mm256_srai_epi32(v, 16);
    const V c0 = clamp(i0, lastColumn), c1 = clamp(_mm256_add_epi32(i0, one), lastColumn);
    const V r0 = _mm256_mullo_epi32(clamp(j0, lastRow), stride);
    const V r1 = _mm256_mullo_epi32(clamp(_mm256_add_epi32(j0, one), lastRow), stride);
    const V p00 = Gather(span.origin, _mm256_add_epi32(r0, c0));
    const V p01 = Gather(span.origin, _mm256_add_epi32(r0, c1));
    const V p10 = Gather(span.origin, _mm256_add_epi32(r1, c0));
    const V p11 = Gather(span.origin, _mm256_add_epi32(r1, c1));
    const V fx = fraction(u), ifx = _mm256_sub_epi16(all256, fx);
    const V fy = fraction(v), ify = _mm256_sub_epi16(all256, fy);
    const auto rb = [&](V p) { return _mm256_and_si256(p, lowBytes); };
    const auto ga = [&](V p) { return _mm256_srli_epi16(p, 8); };
    const V topRb = _mm256_srli_epi16(Lerp16(rb(p00), rb(p01), fx, ifx), 8);
    const V topGa = _mm256_srli_epi16(Lerp16(ga(p00), ga(p01), fx, ifx), 8);
    const V bottomRb = _mm256_srli_epi16(Lerp16(rb(p10), rb(p11), fx, ifx), 8);
    const V bottomGa = _mm256_srli_epi16(Lerp16(ga(p10), ga(p11), fx, ifx), 8);
    const V outRb = _mm256_srli_epi16(Lerp16(topRb, bottomRb, fy, ify), 8);
    const V outGa = _mm256_and_si256(Lerp16(topGa, bottomGa, fy, ify), highBytes);
    _mm256_storeu_si256(reinterpret_cast<V*>(out + j), _mm256_or_si256(outRb, outGa));
  }
  if (j < n) BilinearNarrow(out + j, n - j, Advanced(span, j));
}

const ExtKernels kAvx2 = {Nearest, Bilinear};

}  // namespace

const ExtKernels* Avx2ExtKernels() { return &kAvx2; }

}  // namespace kbz

#else

namespace kbz {
const ExtKernels* Avx2ExtKernels() { return nullptr; }
}  // namespace kbz

#endif
