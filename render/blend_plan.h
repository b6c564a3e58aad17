// The blend plan: what one draw does to every pixel, decided once per draw from the blend rule, the global
// alpha, the tint's alpha and the source's alpha flags. The blit routines and tinted/transformed drawing both
// decide through it and run it through the same inner loops.
#pragma once

#include <cstdint>

#include "kebzo/bitmap.h"
#include "render/blit_kernels.h"

namespace kbz {

// What a cell of the blend table does; the cell's blit routine follows from it (BlitRoutineFor).
enum class BlendRule : uint8_t {
  kNone,       // an empty cell
  kNothing,    // (0, 1)
  kBlackBox,   // (0, 0): opaque black under full alpha
  kCopy,       // (1, 0)
  kAdd,        // (1, 1) with the full blitter set
  kAddAlpha,   // (2, 1) with the full blitter set
  kAlpha,      // (2, 4) with the full blitter set
  kAlphaTest,  // (1, 1), (2, 1) and (2, 4) without packed-integer SIMD
};

// The inner loop a draw runs; each names the kernel of that name in blit_kernels.h.
enum class BlendOp : uint8_t {
  kNothing,
  kBlack,  // fill with opaque black, 0xFF000000
  kCopy,
  kAdd,
  kAddScaled,
  kAddAlpha,
  kBlend,
  kBlendAlpha,
  kCopyVisible,
  kCopyAbove,
};

struct BlendPlan {
  BlendOp op = BlendOp::kNothing;
  uint32_t factor = 0;  // a' for the scaled and alpha-weighted loops, else 0
};

// The global alpha as the plan reads it: whether it is above 0 at all, and the byte the loops use (times 255,
// truncated). Below 1/255 the alpha is positive with a byte of 0; the byte is 255 only at exactly 1.
struct GlobalAlpha {
  bool positive = false;
  uint32_t byte = 0;
};

// The source's alpha flags (Bitmap::hasAlpha, Bitmap::alphaIsBinary).
struct SourceAlpha {
  bool hasAlpha = false;
  bool binary = false;
};

// With a' = (alpha.byte x (tintAlpha + 1)) >> 8 (a' = alpha.byte for an untinted draw, tint alpha 255): the
// copying and adding rules ignore every alpha; the black box fills when a' = 255; the others draw nothing when
// the global alpha is 0 or when a tint alpha below 255 brings a' down to 0, and take their full-alpha cases
// when a' = 255.
BlendPlan PlanBlend(BlendRule rule, GlobalAlpha alpha, uint32_t tintAlpha, SourceAlpha source);

// The drawing state's global alpha, and a bitmap's flags, as PlanBlend takes them.
GlobalAlpha CurrentGlobalAlpha();
SourceAlpha AlphaOf(const Bitmap& source);

// Runs the plan's loop over the job (inline: the transformed draw runs it once per chunk of a row).
inline void RunPlan(const BlendPlan& plan, const BlitKernels& kernels, const BlitJob& job) {
  switch (plan.op) {
    case BlendOp::kNothing:
      return;
    case BlendOp::kBlack:
      kernels.fill(FillJob{job.dst, job.dstStride, job.width, job.height}, 0xFF000000u);
      return;
    case BlendOp::kCopy:
      kernels.copy(job);
      return;
    case BlendOp::kAdd:
      kernels.add(job);
      return;
    case BlendOp::kAddScaled:
      kernels.addScaled(job, plan.factor);
      return;
    case BlendOp::kAddAlpha:
      kernels.addAlpha(job, plan.factor);
      return;
    case BlendOp::kBlend:
      kernels.blend(job, plan.factor);
      return;
    case BlendOp::kBlendAlpha:
      kernels.blendAlpha(job, plan.factor);
      return;
    case BlendOp::kCopyVisible:
      kernels.copyVisible(job);
      return;
    case BlendOp::kCopyAbove:
      kernels.copyAboveHalf(job);
      return;
  }
}

// The same with every source pixel tinted first, unless the tint leaves the colour channels alone.
inline void RunPlanTinted(const BlendPlan& plan, const BlitKernels& kernels, const TintedKernels& tinted, uint32_t tint,
                          const BlitJob& job) {
  if ((tint & 0xFFFFFFu) == 0xFFFFFFu) {
    RunPlan(plan, kernels, job);
    return;
  }
  switch (plan.op) {
    case BlendOp::kNothing:
    case BlendOp::kBlack:  // reads no source
      RunPlan(plan, kernels, job);
      return;
    case BlendOp::kCopy:
      tinted.copy(job, tint);
      return;
    case BlendOp::kAdd:
      tinted.add(job, tint);
      return;
    case BlendOp::kAddScaled:
      tinted.addScaled(job, plan.factor, tint);
      return;
    case BlendOp::kAddAlpha:
      tinted.addAlpha(job, plan.factor, tint);
      return;
    case BlendOp::kBlend:
      tinted.blend(job, plan.factor, tint);
      return;
    case BlendOp::kBlendAlpha:
      tinted.blendAlpha(job, plan.factor, tint);
      return;
    case BlendOp::kCopyVisible:
      tinted.copyVisible(job, tint);
      return;
    case BlendOp::kCopyAbove:
      tinted.copyAboveHalf(job, tint);
      return;
  }
}

}  // namespace kbz
