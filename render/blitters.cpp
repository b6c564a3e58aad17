// The blit routines and the blend table: the table holds each cell's blend rule, and each routine asks the blend
// plan for its case once per call and hands the rectangle to an inner loop of the chosen vector level.
#include "render/blitters.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "render/blit_kernels.h"
#include "render/draw_state.h"
#include "render/render.h"

namespace kbz {

namespace {

constexpr int kFactors = 32;
BlendRule g_blendTable[kFactors * kFactors] = {};

using platform::CpuLevel;

// The loops of exactly this level; null when this build has none.
const BlitKernels* KernelsAt(CpuLevel level) {
  switch (level) {
    case CpuLevel::Scalar:
      return &ScalarKernels();
    case CpuLevel::Sse2:
      return Sse2Kernels();
    case CpuLevel::Avx2:
      return Avx2Kernels();
    default:
      return nullptr;
  }
}

// The highest level with loops of its own at or below the processor level.
CpuLevel KernelLevelFor(CpuLevel cpu) {
  for (CpuLevel level : {CpuLevel::Avx2, CpuLevel::Sse2}) {
    if (level <= cpu && KernelsAt(level) != nullptr) return level;
  }
  return CpuLevel::Scalar;
}

struct LevelChoice {
  CpuLevel level;
  const BlitKernels* kernels;
};

LevelChoice Pick(CpuLevel cpu) {
  const CpuLevel level = KernelLevelFor(cpu);
  return LevelChoice{level, KernelsAt(level)};
}

LevelChoice& Choice();

void PickAgain(CpuLevel cpu) { Choice() = Pick(cpu); }

// Chosen once; chosen again only when a test forces a level.
LevelChoice& Choice() {
  static LevelChoice choice = [] {
    platform::AddCpuLevelListener(PickAgain);
    return Pick(platform::CpuLevelInUse());
  }();
  return choice;
}

// Row starts and advances of both rectangles. Row counts come from the destination rectangle.
BlitJob MakeJob(const Bitmap* source, const Rect* sourceRect, Bitmap* dest, const Rect* destRect) {
  const ptrdiff_t srcStride = source->width;
  const ptrdiff_t dstStride = dest->width;
  BlitJob job;
  job.src = source->pixels + sourceRect->top * srcStride + sourceRect->left;
  job.srcStride = srcStride;
  job.dst = dest->pixels + destRect->top * dstStride + destRect->left;
  job.dstStride = dstStride;
  job.width = destRect->right - destRect->left;
  job.height = destRect->bottom - destRect->top;
  return job;
}

bool Drawable(const Bitmap* source, const Rect* destRect, const Bitmap* dest) {
  return source != nullptr && dest != nullptr && source->pixels != nullptr && dest->pixels != nullptr &&
         destRect->right > destRect->left && destRect->bottom > destRect->top;
}

// The vector loops read a whole vector before writing it. When source and destination share memory (a
// bitmap drawn into itself, or an animation record drawn into one of its own frames) the pixel-by-pixel
// order matters, and only the reference loops keep it.
const BlitKernels& KernelsFor(const BlitJob& job) {
  const auto first = [](const auto* p) { return reinterpret_cast<uintptr_t>(p); };
  const auto end = [](const auto* start, ptrdiff_t stride, const BlitJob& j) {
    return reinterpret_cast<uintptr_t>(start + (j.height - 1) * stride + j.width);
  };
  const bool overlap =
      first(job.src) < end(job.dst, job.dstStride, job) && first(job.dst) < end(job.src, job.srcStride, job);
  return overlap ? ScalarKernels() : *Choice().kernels;
}

// The untinted draw of a rule: the plan for the global alpha and the source's flags, run on the rectangle.
void Blit(BlendRule rule, const Bitmap* source, const Rect* sourceRect, Bitmap* dest, const Rect* destRect) {
  if (!Drawable(source, destRect, dest)) return;
  const BlendPlan plan = PlanBlend(rule, CurrentGlobalAlpha(), 255, AlphaOf(*source));
  if (plan.op == BlendOp::kNothing) return;
  const BlitJob job = MakeJob(source, sourceRect, dest, destRect);
  RunPlan(plan, KernelsFor(job), job);
}

}  // namespace

CpuLevel BestBlitLevel() { return KernelLevelFor(platform::DetectedCpuLevel()); }

CpuLevel CurrentBlitLevel() { return Choice().level; }

bool BlitLevelSupported(CpuLevel level) { return KernelsAt(level) != nullptr && level <= platform::DetectedCpuLevel(); }

const BlitKernels& ActiveKernels() { return *Choice().kernels; }

const TintedKernels& ActiveTintedKernels() {
  const TintedKernels* table = nullptr;
  if (Choice().level == CpuLevel::Avx2) table = Avx2TintedKernels();
  if (Choice().level == CpuLevel::Sse2) table = Sse2TintedKernels();
  return table != nullptr ? *table : ScalarTintedKernels();
}

void InstallBlittersFor(uint32_t features) {
  for (BlendRule& cell : g_blendTable) cell = BlendRule::kNone;
  const auto set = [](int src, int dst, BlendRule rule) { g_blendTable[src * kFactors + dst] = rule; };
  set(0, 0, BlendRule::kBlackBox);
  set(0, 1, BlendRule::kNothing);
  set(1, 0, BlendRule::kCopy);
  const bool full = (features & kFeaturePackedInteger) != 0;
  set(1, 1, full ? BlendRule::kAdd : BlendRule::kAlphaTest);
  set(2, 1, full ? BlendRule::kAddAlpha : BlendRule::kAlphaTest);
  set(2, 4, full ? BlendRule::kAlpha : BlendRule::kAlphaTest);
}

void InstallBlitters() { InstallBlittersFor(GetProcessorFeatures()); }

BlendRule BlendTableRule(int32_t srcFactor, int32_t dstFactor) {
  if (srcFactor < 0 || srcFactor >= kFactors || dstFactor < 0 || dstFactor >= kFactors) return BlendRule::kNone;
  return g_blendTable[srcFactor * kFactors + dstFactor];
}

BlitRoutine BlendTableCell(int32_t srcFactor, int32_t dstFactor) {
  return BlitRoutineFor(BlendTableRule(srcFactor, dstFactor));
}

BlitRoutine BlitRoutineFor(BlendRule rule) {
  switch (rule) {
    case BlendRule::kNone:
      return nullptr;
    case BlendRule::kNothing:
      return BlitNothing;
    case BlendRule::kBlackBox:
      return BlitBlackBox;
    case BlendRule::kCopy:
      return BlitCopy;
    case BlendRule::kAdd:
      return BlitAdd;
    case BlendRule::kAddAlpha:
      return BlitAddAlpha;
    case BlendRule::kAlpha:
      return BlitAlpha;
    case BlendRule::kAlphaTest:
      return BlitAlphaTest;
  }
  return nullptr;
}

void BlitNothing(const Bitmap*, const Rect*, Bitmap*, const Rect*) {}

// Under full alpha (the plan's black fill), fills through FillRect on the render target in opaque black and
// puts the colour back.
void BlitBlackBox(const Bitmap*, const Rect*, Bitmap*, const Rect* destRect) {
  if (PlanBlend(BlendRule::kBlackBox, CurrentGlobalAlpha(), 255, SourceAlpha{}).op != BlendOp::kBlack) return;
  const uint32_t saved = CurrentDrawState().currentColor;
  SetColor(0.0f, 0.0f, 0.0f, 1.0f);
  FillRect(destRect->left, destRect->top, destRect->right - destRect->left, destRect->bottom - destRect->top);
  RestoreColor(saved);
}

void BlitCopy(const Bitmap* source, const Rect* sourceRect, Bitmap* dest, const Rect* destRect) {
  Blit(BlendRule::kCopy, source, sourceRect, dest, destRect);
}

void BlitAdd(const Bitmap* source, const Rect* sourceRect, Bitmap* dest, const Rect* destRect) {
  Blit(BlendRule::kAdd, source, sourceRect, dest, destRect);
}

void BlitAddAlpha(const Bitmap* source, const Rect* sourceRect, Bitmap* dest, const Rect* destRect) {
  Blit(BlendRule::kAddAlpha, source, sourceRect, dest, destRect);
}

void BlitAlpha(const Bitmap* source, const Rect* sourceRect, Bitmap* dest, const Rect* destRect) {
  Blit(BlendRule::kAlpha, source, sourceRect, dest, destRect);
}

void BlitAlphaTest(const Bitmap* source, const Rect* sourceRect, Bitmap* dest, const Rect* destRect) {
  Blit(BlendRule::kAlphaTest, source, sourceRect, dest, destRect);
}

}  // namespace kbz
