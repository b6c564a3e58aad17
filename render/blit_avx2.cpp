// The inner loops on 256-bit AVX2 vectors, eight pixels at a time. This file is compiled for AVX2 and only
// reached after the processor has reported it; nothing with external linkage may be defined here but the
// table's accessor.
#include "render/blit_kernels.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include "render/blit_simd.h"
#include "render/blit_tinted_simd.h"

namespace kbz {
namespace {

struct Avx2 {
  using T = __m256i;
  static constexpr int kPixels = 8;
  static constexpr bool kMasked = true;

  static T Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(uint32_t* p, T v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  // A mask of the first count pixels (0 to 8).
  static T FirstLanes(int32_t count) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  }
  static T LoadMasked(const uint32_t* p, T mask) {
    return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), mask);
  }
  static void StoreMasked(uint32_t* p, T mask, T v) { _mm256_maskstore_epi32(reinterpret_cast<int*>(p), mask, v); }
  static T Splat(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }

  static T And(T a, T b) { return _mm256_and_si256(a, b); }
  static T Or(T a, T b) { return _mm256_or_si256(a, b); }
  // mask ? a : b; masks are whole pixels.
  static T Select(T mask, T a, T b) { return _mm256_blendv_epi8(b, a, mask); }

  template <int n>
  static T Srl16(T v) {
    return _mm256_srli_epi16(v, n);
  }
  template <int n>
  static T Sll16(T v) {
    return _mm256_slli_epi16(v, n);
  }
  template <int n>
  static T Srl32(T v) {
    return _mm256_srli_epi32(v, n);
  }
  template <int n>
  static T Sll32(T v) {
    return _mm256_slli_epi32(v, n);
  }

  static T Add16(T a, T b) { return _mm256_add_epi16(a, b); }
  static T Sub16(T a, T b) { return _mm256_sub_epi16(a, b); }
  static T MulLo16(T a, T b) { return _mm256_mullo_epi16(a, b); }
  static T MulHi16(T a, T b) { return _mm256_mulhi_epi16(a, b); }
  static T MulHiU16(T a, T b) { return _mm256_mulhi_epu16(a, b); }
  static T AddSatU8(T a, T b) { return _mm256_adds_epu8(a, b); }
  static T CmpGt32(T a, T b) { return _mm256_cmpgt_epi32(a, b); }

  // The alpha byte of each pixel in the high byte of both 16-bit halves.
  static T AlphaHigh16(T v) {
    const T spread = _mm256_setr_epi8(-1, 3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15,  //
                                      -1, 3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15);
    return _mm256_shuffle_epi8(v, spread);
  }

  // True when v has no bit of mask set.
  static bool NoneSet(T v, T mask) { return _mm256_testz_si256(v, mask) != 0; }
};

}  // namespace

const BlitKernels* Avx2Kernels() { return &SimdKernels<Avx2>::kTable; }
const TintedKernels* Avx2TintedKernels() { return &TintedSimdKernels<Avx2>::kTable; }

}  // namespace kbz

#else

namespace kbz {
const BlitKernels* Avx2Kernels() { return nullptr; }
const TintedKernels* Avx2TintedKernels() { return nullptr; }
}  // namespace kbz

#endif
