// The vector inner loops, written once over a small set of lane operations (V) and compiled once per
// instruction set. Each loop handles whole vectors of V::kPixels pixels and finishes each row with the
// one-pixel formulas. Everything here has internal linkage: the header is compiled with different
// instruction sets, and no copy of it may be shared between them.
//
// Lane layout: a pixel 0xAARRGGBB seen as two 16-bit lanes holds "rb" = (R, B) after masking with 0x00FF00FF
// and "ga" = (A, G) after a 16-bit shift right by 8. A factor k for the rb lanes sits in both halves of the
// pixel; for the ga lanes only in the low half, so the alpha lane is multiplied by 0 and keeps its value.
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

  // Calls op(source address, destination address) for every whole vector of each row, then pix(S, D) for the
  // pixels left at the row's end.
  template <class VecOp, class PixOp>
  static void EachRow(const BlitJob& job, VecOp op, PixOp pix) {
    const uint32_t* srcRow = job.src;
    uint32_t* dstRow = job.dst;
    const int32_t width = job.width;
    const int32_t whole = width - width % V::kPixels;
    for (int32_t y = 0; y < job.height; ++y) {
      int32_t x = 0;
      for (; x < whole; x += V::kPixels) op(srcRow + x, dstRow + x);
      for (; x < width; ++x) dstRow[x] = pix(srcRow[x], dstRow[x]);
      srcRow += job.srcStride;
      dstRow += job.dstStride;
    }
  }

  template <class VecOp, class PixOp>
  static void EachTargetRow(const FillJob& job, VecOp op, PixOp pix) {
    uint32_t* row = job.dst;
    const int32_t width = job.width;
    const int32_t whole = width - width % V::kPixels;
    for (int32_t y = 0; y < job.height; ++y) {
      int32_t x = 0;
      for (; x < whole; x += V::kPixels) op(row + x);
      for (; x < width; ++x) row[x] = pix(row[x]);
      row += job.dstStride;
    }
  }

  // k = (S_a x a) >> 8 in both halves of each pixel, as the high half of (S_a << 8) x a; a16 holds a in both
  // halves.
  static T AlphaFactors(T s, T a16) { return V::MulHiU16(V::AlphaHigh16(s), a16); }

  // D_c + floor((S_c - D_c) x k / 256) on the colour channels, which equals (S_c x k + D_c x (256 - k)) >> 8.
  // The difference is scaled by 128 and the factor by 2 so that one signed high multiply does it. k2rb holds
  // 2k in both halves of each pixel, k2ga only in the low half (0 for the alpha lane).
  static T BlendVector(T s, T d, T k2rb, T k2ga, T lowBytes) {
    const T srb = V::And(s, lowBytes);
    const T drb = V::And(d, lowBytes);
    const T sga = V::template Srl16<8>(s);
    const T dga = V::template Srl16<8>(d);
    const T rb = V::Add16(drb, V::MulHi16(V::template Sll16<7>(V::Sub16(srb, drb)), k2rb));
    const T ga = V::Add16(dga, V::MulHi16(V::template Sll16<7>(V::Sub16(sga, dga)), k2ga));
    return V::Or(rb, V::template Sll16<8>(ga));
  }

  // D_c + (S_c x k) >> 8, saturating, on the colour channels; krb and kga as in BlendVector but not doubled.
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
    EachRow(
        job, [](const uint32_t* s, uint32_t* d) { V::Store(d, V::AddSatU8(V::Load(s), V::Load(d))); }, AddPixel);
  }

  static void AddScaled(const BlitJob& job, uint32_t k) {
    const T krb = V::Splat(k | k << 16);
    const T kga = V::Splat(k);
    const T highBytes = V::Splat(0xFF00FF00u);
    EachRow(
        job,
        [&](const uint32_t* s, uint32_t* d) {
          V::Store(d, AddScaledVector(V::Load(s), V::Load(d), krb, kga, highBytes));
        },
        [k](uint32_t s, uint32_t d) { return AddScaledPixel(s, d, k); });
  }

  static void AddAlpha(const BlitJob& job, uint32_t a) {
    const T a16 = V::Splat(a | a << 16);
    const T lowHalf = V::Splat(0x0000FFFFu);
    const T highBytes = V::Splat(0xFF00FF00u);
    EachRow(
        job,
        [&](const uint32_t* sp, uint32_t* dp) {
          const T s = V::Load(sp);
          const T k = AlphaFactors(s, a16);
          if (V::AllZero(k)) return;  // nothing to add anywhere in this vector
          V::Store(dp, AddScaledVector(s, V::Load(dp), k, V::And(k, lowHalf), highBytes));
        },
        [a](uint32_t s, uint32_t d) { return AddScaledPixel(s, d, AlphaFactor(s, a)); });
  }

  static void Blend(const BlitJob& job, uint32_t k) {
    const T k2rb = V::Splat(2 * k | 2 * k << 16);
    const T k2ga = V::Splat(2 * k);
    const T lowBytes = V::Splat(0x00FF00FFu);
    EachRow(
        job,
        [&](const uint32_t* s, uint32_t* d) { V::Store(d, BlendVector(V::Load(s), V::Load(d), k2rb, k2ga, lowBytes)); },
        [k](uint32_t s, uint32_t d) { return BlendPixel(s, d, k); });
  }

  static void BlendAlpha(const BlitJob& job, uint32_t a) {
    const T a16 = V::Splat(a | a << 16);
    const T lowHalf = V::Splat(0x0000FFFFu);
    const T lowBytes = V::Splat(0x00FF00FFu);
    EachRow(
        job,
        [&](const uint32_t* sp, uint32_t* dp) {
          const T s = V::Load(sp);
          const T k = AlphaFactors(s, a16);
          if (V::AllZero(k)) return;  // k = 0 keeps the destination exactly
          const T k2 = V::Add16(k, k);
          V::Store(dp, BlendVector(s, V::Load(dp), k2, V::And(k2, lowHalf), lowBytes));
        },
        [a](uint32_t s, uint32_t d) { return BlendPixel(s, d, AlphaFactor(s, a)); });
  }

  // D = S where S_a > threshold (0 or 128); the other pixels keep D.
  static void CopyAbove(const BlitJob& job, uint32_t threshold) {
    const T limit = V::Splat(threshold);
    EachRow(
        job,
        [&](const uint32_t* sp, uint32_t* dp) {
          const T s = V::Load(sp);
          const T copies = V::CmpGt32(V::template Srl32<24>(s), limit);
          if (V::AllOnes(copies)) {
            V::Store(dp, s);
          } else if (!V::AllZero(copies)) {
            V::Store(dp, V::Select(copies, s, V::Load(dp)));
          }
        },
        [threshold](uint32_t s, uint32_t d) { return Channel(s, 24) > threshold ? s : d; });
  }

  static void CopyVisible(const BlitJob& job) { CopyAbove(job, 0); }
  static void CopyAboveHalf(const BlitJob& job) { CopyAbove(job, 128); }

  static void Fill(const FillJob& job, uint32_t color) {
    const T c = V::Splat(color);
    EachTargetRow(
        job, [&](uint32_t* d) { V::Store(d, c); }, [color](uint32_t) { return color; });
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
    EachTargetRow(
        job,
        [&](uint32_t* dp) {
          const T d = V::Load(dp);
          const T rb = V::Add16(colorRb, V::MulLo16(V::And(d, lowBytes), inverseRb));
          const T ga = V::Add16(colorGa, V::MulLo16(V::template Srl16<8>(d), inverseGa));
          V::Store(dp, V::Or(V::template Srl16<8>(rb), V::And(ga, highBytes)));
        },
        [color, a](uint32_t d) { return BlendPixel(color, d, a); });
  }

  static constexpr BlitKernels kTable = {Copy,       Add,         AddScaled,     AddAlpha, Blend,
                                         BlendAlpha, CopyVisible, CopyAboveHalf, Fill,     FillBlend};
};

}  // namespace
}  // namespace kbz
