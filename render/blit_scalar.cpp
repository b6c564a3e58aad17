// The reference inner loops: the formulas pixel by pixel, in the order the routines define.
#include "render/blit_kernels.h"
#include "render/blit_pixel.h"

namespace kbz {

namespace {

// Calls op(source pixel, destination pixel) for every pixel and stores its result.
template <class Op>
void EachPixel(const BlitJob& job, Op op) {
  // Strides are in pixels and each row pointer advances by its own stride, so padded or
  // differently spaced source and destination rows work the same way.
  const uint32_t* srcRow = job.src;
  uint32_t* dstRow = job.dst;
  for (int32_t y = 0; y < job.height; ++y) {
    // The destination pixel is read just before it is overwritten, one pixel at a time from left
    // to right; the vector tables must give the same bytes.
    for (int32_t x = 0; x < job.width; ++x) dstRow[x] = op(srcRow[x], dstRow[x]);
    srcRow += job.srcStride;
    dstRow += job.dstStride;
  }
}

// Like EachPixel, but op sees only the destination pixel, so fills need no source.
template <class Op>
void EachTargetPixel(const FillJob& job, Op op) {
  uint32_t* row = job.dst;
  for (int32_t y = 0; y < job.height; ++y) {
    for (int32_t x = 0; x < job.width; ++x) row[x] = op(row[x]);
    row += job.dstStride;
  }
}

void Copy(const BlitJob& job) {
  EachPixel(job, [](uint32_t s, uint32_t) { return s; });
}

// AddPixel saturates all four channels, alpha included; for example, 200 + 100 gives 255.
void Add(const BlitJob& job) { EachPixel(job, AddPixel); }

void AddScaled(const BlitJob& job, uint32_t k) {
  EachPixel(job, [k](uint32_t s, uint32_t d) { return AddScaledPixel(s, d, k); });
}

// k comes from each source pixel's alpha: with S_a = 255 and a = 128, k = (255 x 128) >> 8 = 127.
void AddAlpha(const BlitJob& job, uint32_t a) {
  EachPixel(job, [a](uint32_t s, uint32_t d) { return AddScaledPixel(s, d, AlphaFactor(s, a)); });
}

// With k = 128, S_c = 200 and D_c = 100, the result is (25600 + 12800) >> 8 = 150; the alpha of D
// is kept.
void Blend(const BlitJob& job, uint32_t k) {
  EachPixel(job, [k](uint32_t s, uint32_t d) { return BlendPixel(s, d, k); });
}

void BlendAlpha(const BlitJob& job, uint32_t a) {
  EachPixel(job, [a](uint32_t s, uint32_t d) { return BlendPixel(s, d, AlphaFactor(s, a)); });
}

void CopyVisible(const BlitJob& job) {
  EachPixel(job, [](uint32_t s, uint32_t d) { return Channel(s, 24) != 0 ? s : d; });
}

// A source alpha of exactly 128 keeps the destination pixel.
void CopyAboveHalf(const BlitJob& job) {
  EachPixel(job, [](uint32_t s, uint32_t d) { return Channel(s, 24) > 128 ? s : d; });
}

void Fill(const FillJob& job, uint32_t color) {
  EachTargetPixel(job, [color](uint32_t) { return color; });
}

void FillBlend(const FillJob& job, uint32_t color, uint32_t a) {
  // The fill colour plays the source and a plays k.
  EachTargetPixel(job, [color, a](uint32_t d) { return BlendPixel(color, d, a); });
}

// The initialisation is positional, so this order must match the field order of BlitKernels.
const BlitKernels kScalar = {Copy,       Add,         AddScaled,     AddAlpha, Blend,
                             BlendAlpha, CopyVisible, CopyAboveHalf, Fill,     FillBlend};

// The same formulas on TintPixel(S).
void TintedCopy(const BlitJob& job, uint32_t t) {
  EachPixel(job, [t](uint32_t s, uint32_t) { return TintPixel(s, t); });
}

void TintedAdd(const BlitJob& job, uint32_t t) {
  EachPixel(job, [t](uint32_t s, uint32_t d) { return AddPixel(TintPixel(s, t), d); });
}

void TintedAddScaled(const BlitJob& job, uint32_t k, uint32_t t) {
  EachPixel(job, [k, t](uint32_t s, uint32_t d) { return AddScaledPixel(TintPixel(s, t), d, k); });
}

void TintedAddAlpha(const BlitJob& job, uint32_t a, uint32_t t) {
  // The alpha factor is read from the untinted pixel, which gives the same value because TintPixel
  // keeps alpha.
  EachPixel(job, [a, t](uint32_t s, uint32_t d) { return AddScaledPixel(TintPixel(s, t), d, AlphaFactor(s, a)); });
}

void TintedBlend(const BlitJob& job, uint32_t k, uint32_t t) {
  EachPixel(job, [k, t](uint32_t s, uint32_t d) { return BlendPixel(TintPixel(s, t), d, k); });
}

void TintedBlendAlpha(const BlitJob& job, uint32_t a, uint32_t t) {
  EachPixel(job, [a, t](uint32_t s, uint32_t d) { return BlendPixel(TintPixel(s, t), d, AlphaFactor(s, a)); });
}

void TintedCopyVisible(const BlitJob& job, uint32_t t) {
  // The alpha test runs before tinting, which is safe for the same reason.
  EachPixel(job, [t](uint32_t s, uint32_t d) { return Channel(s, 24) != 0 ? TintPixel(s, t) : d; });
}

void TintedCopyAboveHalf(const BlitJob& job, uint32_t t) {
  EachPixel(job, [t](uint32_t s, uint32_t d) { return Channel(s, 24) > 128 ? TintPixel(s, t) : d; });
}

const TintedKernels kScalarTinted = {TintedCopy,  TintedAdd,        TintedAddScaled,   TintedAddAlpha,
                                     TintedBlend, TintedBlendAlpha, TintedCopyVisible, TintedCopyAboveHalf};

}  // namespace

// Returns references to tables of static storage duration, so they are valid for the whole run.
const BlitKernels& ScalarKernels() { return kScalar; }
const TintedKernels& ScalarTintedKernels() { return kScalarTinted; }

}  // namespace kbz
