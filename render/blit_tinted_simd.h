// The vector loops of blit_simd.h with every source vector tinted first, compiled once per instruction set
// beside them. Internal linkage only, as there.
#pragma once

#include <cstdint>

#include "render/blit_kernels.h"
#include "render/blit_pixel.h"
#include "render/blit_simd.h"

namespace kbz {
namespace {

template <class V>
struct TintedSimdKernels {
  using T = typename V::T;
  using K = SimdKernels<V>;

  // The tint's factors: red and blue (channel + 1) in the 16-bit halves of each pixel, green (+ 1) and 256 for
  // alpha, so that the alpha byte comes back unchanged.
  struct Tint {
    T rb, ga, lowBytes, highBytes;
    explicit Tint(uint32_t tint)
        : rb(V::Splat((Channel(tint, 0) + 1) | (Channel(tint, 16) + 1) << 16)),
          ga(V::Splat((Channel(tint, 8) + 1) | 256u << 16)),
          lowBytes(V::Splat(0x00FF00FFu)),
          highBytes(V::Splat(0xFF00FF00u)) {}
    // (S_c x (T_c + 1)) >> 8 per colour channel: the products stay below 65536 in their 16-bit halves.
    T operator()(T s) const {
      const T rb16 = V::template Srl16<8>(V::MulLo16(V::And(s, lowBytes), rb));
      const T ga16 = V::MulLo16(V::template Srl16<8>(s), ga);
      return V::Or(rb16, V::And(ga16, highBytes));
    }
  };

  // The blend of blit_simd.h (BlendVector) with the tint folded into its unpacking: (S_c << 8) x (T_c + 1) >> 16
  // is exactly (S_c x (T_c + 1)) >> 8, and a 16-bit shift left by 8 puts blue and red in the high bytes of
  // their halves with nothing else, so red and blue cost one multiply more than untinted, and green (alone in
  // its half; the alpha lane's share is 0) one more. tg holds green's factor in the low half only.
  static T BlendTinted(T s, T d, const Tint& tint, T tg, T green, T krb, T irb, T kga, T iga) {
    const T sRb = V::MulHiU16(V::template Sll16<8>(s), tint.rb);
    const T sG = V::MulHiU16(V::And(s, green), tg);
    const T rb = V::Add16(V::MulLo16(sRb, krb), V::MulLo16(V::And(d, tint.lowBytes), irb));
    const T ga = V::Add16(V::MulLo16(sG, kga), V::MulLo16(V::template Srl16<8>(d), iga));
    return V::Or(V::template Srl16<8>(rb), V::And(ga, tint.highBytes));
  }

  static void Copy(const BlitJob& job, uint32_t t) {
    const Tint tint(t);
    K::template EachRow<false, false>(
        job, [&](T s, T) { return tint(s); }, [t](uint32_t s, uint32_t) { return TintPixel(s, t); });
  }

  static void Add(const BlitJob& job, uint32_t t) {
    const Tint tint(t);
    K::template EachRow<false, false>(
        job, [&](T s, T d) { return V::AddSatU8(tint(s), d); },
        [t](uint32_t s, uint32_t d) { return AddPixel(TintPixel(s, t), d); });
  }

  static void AddScaled(const BlitJob& job, uint32_t k, uint32_t t) {
    const Tint tint(t);
    const T krb = V::Splat(k | k << 16);
    const T kga = V::Splat(k);
    EachRowTinted<false>(
        job, [&](T s, T d) { return K::AddScaledVector(tint(s), d, krb, kga, tint.highBytes); },
        [k, t](uint32_t s, uint32_t d) { return AddScaledPixel(TintPixel(s, t), d, k); });
  }

  static void AddAlpha(const BlitJob& job, uint32_t a, uint32_t t) {
    const Tint tint(t);
    const T a16 = V::Splat(a | a << 16);
    const T lowHalf = V::Splat(0x0000FFFFu);
    EachRowTinted<true>(
        job,
        [&](T s, T d) {
          const T k = K::AlphaFactors(s, a16);
          return K::AddScaledVector(tint(s), d, k, V::And(k, lowHalf), tint.highBytes);
        },
        [a, t](uint32_t s, uint32_t d) { return AddScaledPixel(TintPixel(s, t), d, AlphaFactor(s, a)); });
  }

  static void Blend(const BlitJob& job, uint32_t k, uint32_t t) {
    const Tint tint(t);
    const T tg = V::Splat(Channel(t, 8) + 1), green = V::Splat(0x0000FF00u);
    const uint32_t inverse = 256 - k;
    const T krb = V::Splat(k | k << 16), irb = V::Splat(inverse | inverse << 16);
    const T kga = V::Splat(k), iga = V::Splat(inverse | 256u << 16);
    EachRowTinted<false>(
        job, [&](T s, T d) { return BlendTinted(s, d, tint, tg, green, krb, irb, kga, iga); },
        [k, t](uint32_t s, uint32_t d) { return BlendPixel(TintPixel(s, t), d, k); });
  }

  static void BlendAlpha(const BlitJob& job, uint32_t a, uint32_t t) {
    const Tint tint(t);
    const T tg = V::Splat(Channel(t, 8) + 1), green = V::Splat(0x0000FF00u);
    const T a16 = V::Splat(a | a << 16);
    const T lowHalf = V::Splat(0x0000FFFFu);
    const T all256 = V::Splat(256u | 256u << 16);
    EachRowTinted<true>(
        job,
        [&](T s, T d) {
          const T krb = K::AlphaFactors(s, a16);
          const T kga = V::And(krb, lowHalf);
          return BlendTinted(s, d, tint, tg, green, krb, V::Sub16(all256, krb), kga, V::Sub16(all256, kga));
        },
        [a, t](uint32_t s, uint32_t d) { return BlendPixel(TintPixel(s, t), d, AlphaFactor(s, a)); });
  }

  template <uint32_t kThreshold>
  static void CopyAbove(const BlitJob& job, uint32_t t) {
    const Tint tint(t);
    const T limit = V::Splat(kThreshold);
    K::template EachRow<kThreshold == 0, false>(
        job, [&](T s, T d) { return V::Select(V::CmpGt32(V::template Srl32<24>(s), limit), tint(s), d); },
        [t](uint32_t s, uint32_t d) { return Channel(s, 24) > kThreshold ? TintPixel(s, t) : d; });
  }

  static void CopyVisible(const BlitJob& job, uint32_t t) { CopyAbove<0>(job, t); }
  static void CopyAboveHalf(const BlitJob& job, uint32_t t) { CopyAbove<128>(job, t); }

  // The blends prefetch as their untinted forms do.
  template <bool kSkipClear, class Op, class Pix>
  static void EachRowTinted(const BlitJob& job, Op op, Pix pix) {
    K::template EachRow<kSkipClear, true>(job, op, pix);
  }

  static constexpr TintedKernels kTable = {Copy,  Add,        AddScaled,   AddAlpha,
                                           Blend, BlendAlpha, CopyVisible, CopyAboveHalf};
};

}  // namespace
}  // namespace kbz
