// The inner loops on 128-bit SSE2 vectors, four pixels at a time (the baseline on x86-64).
#include "render/blit_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "render/blit_simd.h"
#include "render/blit_tinted_simd.h"

namespace kbz {
namespace {

struct Sse2 {
  using T = __m128i;
  static constexpr int kPixels = 4;
  static constexpr bool kMasked = false;  // row ends go pixel by pixel

  static T Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint32_t* p, T v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static T FirstLanes(int32_t) { return _mm_setzero_si128(); }
  static T LoadMasked(const uint32_t*, T) { return _mm_setzero_si128(); }
  static void StoreMasked(uint32_t*, T, T) {}
  static T Splat(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }

  static T And(T a, T b) { return _mm_and_si128(a, b); }
  static T Or(T a, T b) { return _mm_or_si128(a, b); }
  // mask ? a : b, per bit.
  static T Select(T mask, T a, T b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }

  template <int n>
  static T Srl16(T v) {
    return _mm_srli_epi16(v, n);
  }
  template <int n>
  static T Sll16(T v) {
    return _mm_slli_epi16(v, n);
  }
  template <int n>
  static T Srl32(T v) {
    return _mm_srli_epi32(v, n);
  }
  template <int n>
  static T Sll32(T v) {
    return _mm_slli_epi32(v, n);
  }

  static T Add16(T a, T b) { return _mm_add_epi16(a, b); }
  static T Sub16(T a, T b) { return _mm_sub_epi16(a, b); }
  static T MulLo16(T a, T b) { return _mm_mullo_epi16(a, b); }
  static T MulHi16(T a, T b) { return _mm_mulhi_epi16(a, b); }
  static T MulHiU16(T a, T b) { return _mm_mulhi_epu16(a, b); }
  static T AddSatU8(T a, T b) { return _mm_adds_epu8(a, b); }
  static T CmpGt32(T a, T b) { return _mm_cmpgt_epi32(a, b); }

  // The alpha byte of each pixel in the high byte of both 16-bit halves.
  static T AlphaHigh16(T v) {
    const T alpha = _mm_and_si128(v, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    return _mm_or_si128(alpha, _mm_srli_epi32(alpha, 16));
  }

  // True when v has no bit of mask set.
  static bool NoneSet(T v, T mask) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, mask), _mm_setzero_si128())) == 0xFFFF;
  }
};

}  // namespace

const BlitKernels* Sse2Kernels() { return &SimdKernels<Sse2>::kTable; }
const TintedKernels* Sse2TintedKernels() { return &TintedSimdKernels<Sse2>::kTable; }

}  // namespace kbz

#else

namespace kbz {
const BlitKernels* Sse2Kernels() { return nullptr; }
const TintedKernels* Sse2TintedKernels() { return nullptr; }
}  // namespace kbz

#endif
