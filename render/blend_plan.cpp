// The blend plan: the one place where a blend rule, the alphas and the source's flags become an inner loop.
#include "render/blend_plan.h"

#include "render/draw_state.h"

namespace kbz {

BlendPlan PlanBlend(BlendRule rule, GlobalAlpha alpha, uint32_t tintAlpha, SourceAlpha source) {
  // Rules that ignore every alpha are settled here, before any alpha arithmetic.
  switch (rule) {
    case BlendRule::kNone:
    case BlendRule::kNothing:
      return {};
    case BlendRule::kCopy:
      return {BlendOp::kCopy, 0};
    case BlendRule::kAdd:
      return {BlendOp::kAdd, 0};
    default:
      break;
  }
  // For example, byte 128 untinted gives (128 × 256) >> 8 = 128. Byte 255 with tint alpha 127
  // gives 127. Only byte 255 with tint alpha 255 gives 255.
  const uint32_t tinted = (alpha.byte * (tintAlpha + 1)) >> 8;
  const bool opaque = tinted == 255;
  if (rule == BlendRule::kBlackBox) return {opaque ? BlendOp::kBlack : BlendOp::kNothing, 0};
  // An untinted draw whose positive alpha is below 1/255 passes this test with a' = 0 and runs its
  // loop with factor 0.
  if (!alpha.positive || (tintAlpha != 255 && tinted == 0)) return {};
  switch (rule) {
    case BlendRule::kAddAlpha:
      if (opaque && !source.hasAlpha) return {BlendOp::kAdd, 0};
      return {source.hasAlpha ? BlendOp::kAddAlpha : BlendOp::kAddScaled, tinted};
    case BlendRule::kAlpha:
      if (opaque && !source.hasAlpha) return {BlendOp::kCopy, 0};
      // A binary-alpha source at full alpha copies just its visible pixels, with no weighting.
      if (opaque && source.binary) return {BlendOp::kCopyVisible, 0};
      return {source.hasAlpha ? BlendOp::kBlendAlpha : BlendOp::kBlend, tinted};
    case BlendRule::kAlphaTest:
      return {opaque && !source.hasAlpha ? BlendOp::kCopy : BlendOp::kCopyAbove, 0};
    default:
      return {};
  }
}

GlobalAlpha CurrentGlobalAlpha() {
  return GlobalAlpha{CurrentDrawState().globalAlpha > 0.0f, static_cast<uint32_t>(GlobalAlphaByte())};
}

// The flags are tested against zero, so any nonzero value counts as set.
SourceAlpha AlphaOf(const Bitmap& source) { return SourceAlpha{source.hasAlpha != 0, source.alphaIsBinary != 0}; }

}  // namespace kbz
