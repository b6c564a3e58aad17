// The vector inner loops, written once over a small set of lane operations (V) and compiled once per
// instruction set. Everything here has internal linkage: the header is compiled with different instruction
// sets, and no copy of it may be shared between them.
//
// Lane layout: a pixel 0xAARRGGBB seen as two 16-bit lanes holds "rb" = (R, B) after masking with 0x00FF00FF
// and "ga" = (A, G) after a 16-bit shift right by 8. A factor k for the rb lanes sits in both halves of the
// pixel; for the ga lanes only in the low half, so the alpha lane is multiplied by 0 and keeps its value.
//
// Rows: whole vectors from the row's start, and one more vector ending at the row's end for the pixels left
// over. That last vector overlaps the one before it; the two are computed from the row's pixels before either
// is stored, so the overlapped pixels receive the same value twice. Long rows start with the same kind of
// pair, an unaligned vector at the row's start and the first vector at the destination's alignment, so that
// the stores in between are aligned. Rows narrower than a vector go pixel by pixel with the one-pixel
// formulas, or as one masked vector where there are masked loads and stores (V::kMasked; masked-off pixels
// are neither read nor written).
#pragma once

#include <cstdint>
#include <cstring>

#include "render/blit_kernels.h"
#include "render/blit_pixel.h"

namespace kbz {
namespace {

template <class V>
struct SimdKernels {
  using T = typename V::T;
  static constexpr int32_t K = V::kPixels;
  // How far ahead the blends ask for their pixels, within the row. The blends are slow enough per byte that the
  // hardware's own prefetching falls behind on long rows.
  static constexpr int32_t kPrefetchAhead = 128;

  // Pixels from p to the next vector boundary when the row is long enough to be worth aligning, else 0.
  static int32_t Lead(const uint32_t* p, int32_t width) {
    if (width < 16 * K) return 0;
    return static_cast<int32_t>((0u - reinterpret_cast<uintptr_t>(p)) / sizeof(uint32_t) % K);
  }

  // Runs dst[x] = op(src[x], dst[x]) over the rectangle (pix for single pixels). With kSkipClear, vectors whose
  // source pixels all have alpha 0 are left alone: the blends that set it change nothing there.
  template <bool kSkipClear, bool kPrefetch, class Op, class Pix>
  static void EachRow(const BlitJob& job, Op op, Pix pix) {
    const T alphaBits = V::Splat(0xFF000000u);
    const auto clear = [&](T s) { return kSkipClear && V::NoneSet(s, alphaBits); };
    const uint32_t* srcRow = job.src;
    uint32_t* dstRow = job.dst;
    const int32_t width = job.width;
    // Vectors at a and b, both computed before either is stored.
    const auto pair = [&](int32_t a, int32_t b) {
      const T s0 = V::Load(srcRow + a);
      const T s1 = V::Load(srcRow + b);
      const bool do0 = !clear(s0), do1 = !clear(s1);
      const T r0 = do0 ? op(s0, V::Load(dstRow + a)) : s0;
      const T r1 = do1 ? op(s1, V::Load(dstRow + b)) : s1;
      if (do0) V::Store(dstRow + a, r0);
      if (do1) V::Store(dstRow + b, r1);
    };
    for (int32_t y = 0; y < job.height; ++y, srcRow += job.srcStride, dstRow += job.dstStride) {
      if (width < K) {
        if constexpr (V::kMasked) {
          const T mask = V::FirstLanes(width);
          const T s = V::LoadMasked(srcRow, mask);
          if (!clear(s)) V::StoreMasked(dstRow, mask, op(s, V::LoadMasked(dstRow, mask)));
        } else {
          for (int32_t x = 0; x < width; ++x) dstRow[x] = pix(srcRow[x], dstRow[x]);
        }
        continue;
      }
      const int32_t lead = Lead(dstRow, width);
      const int32_t bodyEnd = lead + (width - lead) / K * K;
      int32_t x = 0;
      if (lead != 0) {
        pair(0, lead);
        x = lead + K;
      }
      const int32_t end = bodyEnd == width ? bodyEnd : bodyEnd - K;
      const auto twoVectors = [&](int32_t at) {
        const T s0 = V::Load(srcRow + at);
        const T s1 = V::Load(srcRow + at + K);
        if (clear(V::Or(s0, s1))) return;
        V::Store(dstRow + at, op(s0, V::Load(dstRow + at)));
        V::Store(dstRow + at + K, op(s1, V::Load(dstRow + at + K)));
      };
      if constexpr (kPrefetch) {
        for (; x + kPrefetchAhead <= end; x += 2 * K) {
          __builtin_prefetch(srcRow + x + kPrefetchAhead);
          __builtin_prefetch(dstRow + x + kPrefetchAhead, 1);
          twoVectors(x);
        }
      }
      for (; x + 2 * K <= end; x += 2 * K) twoVectors(x);
      if (x < end) {
        const T s0 = V::Load(srcRow + x);
        if (!clear(s0)) V::Store(dstRow + x, op(s0, V::Load(dstRow + x)));
      }
      if (end != bodyEnd) pair(end, width - K);
    }
  }

  // Runs dst[x] = op(dst[x]) over the rectangle, in the same way.
  template <bool kPrefetch, class Op, class Pix>
  static void EachTargetRow(const FillJob& job, Op op, Pix pix) {
    uint32_t* row = job.dst;
    const int32_t width = job.width;
    const auto pair = [&](int32_t a, int32_t b) {
      const T r0 = op(V::Load(row + a));
      const T r1 = op(V::Load(row + b));
      V::Store(row + a, r0);
      V::Store(row + b, r1);
    };
    for (int32_t y = 0; y < job.height; ++y, row += job.dstStride) {
      if (width < K) {
        if constexpr (V::kMasked) {
          const T mask = V::FirstLanes(width);
          V::StoreMasked(row, mask, op(V::LoadMasked(row, mask)));
        } else {
          for (int32_t x = 0; x < width; ++x) row[x] = pix(row[x]);
        }
        continue;
      }
      const int32_t lead = Lead(row, width);
      const int32_t bodyEnd = lead + (width - lead) / K * K;
      int32_t x = 0;
      if (lead != 0) {
        pair(0, lead);
        x = lead + K;
      }
      const int32_t end = bodyEnd == width ? bodyEnd : bodyEnd - K;
      if constexpr (kPrefetch) {
        for (; x + kPrefetchAhead <= end; x += K) {
          __builtin_prefetch(row + x + kPrefetchAhead, 1);
          V::Store(row + x, op(V::Load(row + x)));
        }
      }
      for (; x < end; x += K) V::Store(row + x, op(V::Load(row + x)));
      if (end != bodyEnd) pair(end, width - K);
    }
  }

  // k = (S_a x a) >> 8 in both halves of each pixel, as the high half of (S_a << 8) x a; a16 holds a in both
  // halves.
  static T AlphaFactors(T s, T a16) { return V::MulHiU16(V::AlphaHigh16(s), a16); }

  // (S_c x k + D_c x (256 - k)) >> 8 on the colour channels. The sum never exceeds 65280, so the 16-bit lanes
  // hold it exactly. krb holds k in both halves of each pixel and irb = 256 - k; kga and iga the same in the
  // low half, with 0 and 256 in the high half so that the alpha lane keeps D_a x 256.
  static T BlendVector(T s, T d, T krb, T irb, T kga, T iga, T lowBytes, T highBytes) {
    const T rb = V::Add16(V::MulLo16(V::And(s, lowBytes), krb), V::MulLo16(V::And(d, lowBytes), irb));
    const T ga = V::Add16(V::MulLo16(V::template Srl16<8>(s), kga), V::MulLo16(V::template Srl16<8>(d), iga));
    return V::Or(V::template Srl16<8>(rb), V::And(ga, highBytes));
  }

  // D_c + (S_c x k) >> 8, saturating, on the colour channels: (S_c << 8) x k >> 16 is exactly (S_c x k) >> 8.
  static T AddScaledVector(T s, T d, T krb, T kga, T highBytes) {
    const T rb = V::MulHiU16(V::template Sll16<8>(s), krb);
    const T ga = V::MulHiU16(V::And(s, highBytes), kga);
    return V::AddSatU8(d, V::Or(rb, V::template Sll16<8>(ga)));
  }

  static void Copy(const BlitJob& job) {
    const size_t rowBytes = static_cast<size_t>(job.width) * sizeof(uint32_t);
    if (job.srcStride == job.width && job.dstStride == job.width) {
      std::memcpy(job.dst, job.src, rowBytes * static_cast<size_t>(job.height));
      return;
    }
    const uint32_t* srcRow = job.src;
    uint32_t* dstRow = job.dst;
    for (int32_t y = 0; y < job.height; ++y) {
      std::memcpy(dstRow, srcRow, rowBytes);
      srcRow += job.srcStride;
      dstRow += job.dstStride;
    }
  }

  static void Add(const BlitJob& job) {
    EachRow<false, false>(
        job, [](T s, T d) { return V::AddSatU8(s, d); }, AddPixel);
  }

  static void AddScaled(const BlitJob& job, uint32_t k) {
    const T krb = V::Splat(k | k << 16);
    const T kga = V::Splat(k);
    const T highBytes = V::Splat(0xFF00FF00u);
    EachRow<false, true>(
        job, [&](T s, T d) { return AddScaledVector(s, d, krb, kga, highBytes); },
        [k](uint32_t s, uint32_t d) { return AddScaledPixel(s, d, k); });
  }

  static void AddAlpha(const BlitJob& job, uint32_t a) {
    const T a16 = V::Splat(a | a << 16);
    const T lowHalf = V::Splat(0x0000FFFFu);
    const T highBytes = V::Splat(0xFF00FF00u);
    EachRow<true, true>(
        job,
        [&](T s, T d) {
          const T k = AlphaFactors(s, a16);
          return AddScaledVector(s, d, k, V::And(k, lowHalf), highBytes);
        },
        [a](uint32_t s, uint32_t d) { return AddScaledPixel(s, d, AlphaFactor(s, a)); });
  }

  static void Blend(const BlitJob& job, uint32_t k) {
    const uint32_t inverse = 256 - k;
    const T krb = V::Splat(k | k << 16), irb = V::Splat(inverse | inverse << 16);
    const T kga = V::Splat(k), iga = V::Splat(inverse | 256u << 16);
    const T lowBytes = V::Splat(0x00FF00FFu), highBytes = V::Splat(0xFF00FF00u);
    EachRow<false, true>(
        job, [&](T s, T d) { return BlendVector(s, d, krb, irb, kga, iga, lowBytes, highBytes); },
        [k](uint32_t s, uint32_t d) { return BlendPixel(s, d, k); });
  }

  static void BlendAlpha(const BlitJob& job, uint32_t a) {
    const T a16 = V::Splat(a | a << 16);
    const T lowHalf = V::Splat(0x0000FFFFu);
    const T all256 = V::Splat(256u | 256u << 16);
    const T lowBytes = V::Splat(0x00FF00FFu), highBytes = V::Splat(0xFF00FF00u);
    EachRow<true, true>(
        job,
        [&](T s, T d) {
          const T krb = AlphaFactors(s, a16);
          const T kga = V::And(krb, lowHalf);
          return BlendVector(s, d, krb, V::Sub16(all256, krb), kga, V::Sub16(all256, kga), lowBytes, highBytes);
        },
        [a](uint32_t s, uint32_t d) { return BlendPixel(s, d, AlphaFactor(s, a)); });
  }

  // D = S where S_a > threshold (0 or 128); the other pixels keep D. With threshold 0, vectors of clear
  // source pixels are skipped.
  template <uint32_t kThreshold>
  static void CopyAbove(const BlitJob& job) {
    const T limit = V::Splat(kThreshold);
    EachRow<kThreshold == 0, false>(
        job, [&](T s, T d) { return V::Select(V::CmpGt32(V::template Srl32<24>(s), limit), s, d); },
        [](uint32_t s, uint32_t d) { return Channel(s, 24) > kThreshold ? s : d; });
  }

  static void CopyVisible(const BlitJob& job) { CopyAbove<0>(job); }
  static void CopyAboveHalf(const BlitJob& job) { CopyAbove<128>(job); }

  static void Fill(const FillJob& job, uint32_t color) {
    const T c = V::Splat(color);
    EachTargetRow<false>(
        job, [&](T) { return c; }, [color](uint32_t) { return color; });
  }

  // The colour's share is the same for every pixel: C_c x a, with 0 for the alpha lane, whose destination
  // share is 256 so that the alpha byte survives.
  static void FillBlend(const FillJob& job, uint32_t color, uint32_t a) {
    const uint32_t inverse = 256 - a;
    const T colorRb = V::Splat(Channel(color, 0) * a | (Channel(color, 16) * a) << 16);
    const T colorGa = V::Splat(Channel(color, 8) * a);
    const T inverseRb = V::Splat(inverse | inverse << 16);
    const T inverseGa = V::Splat(inverse | 256u << 16);
    const T lowBytes = V::Splat(0x00FF00FFu);
    const T highBytes = V::Splat(0xFF00FF00u);
    EachTargetRow<true>(
        job,
        [&](T d) {
          const T rb = V::Add16(colorRb, V::MulLo16(V::And(d, lowBytes), inverseRb));
          const T ga = V::Add16(colorGa, V::MulLo16(V::template Srl16<8>(d), inverseGa));
          return V::Or(V::template Srl16<8>(rb), V::And(ga, highBytes));
        },
        [color, a](uint32_t d) { return BlendPixel(color, d, a); });
  }

  static constexpr BlitKernels kTable = {Copy,       Add,         AddScaled,     AddAlpha, Blend,
                                         BlendAlpha, CopyVisible, CopyAboveHalf, Fill,     FillBlend};
};

}  // namespace
}  // namespace kbz
