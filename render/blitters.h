// The blit routines, the blend table that holds them, and the processor query that chooses them.
#pragma once

#include <cstdint>

#include "kebzo/bitmap.h"
#include "platform/cpu_features.h"
#include "render/blend_plan.h"

namespace kbz {

// Puts the source rectangle of one bitmap onto the destination rectangle of another. Both rectangles are
// already clipped: inside their bitmaps, non-empty and of the same size. Of the source rectangle only left, top
// and right are read.
using BlitRoutine = void (*)(const Bitmap* source, const Rect* sourceRect, Bitmap* dest, const Rect* destRect);

void BlitBlackBox(const Bitmap* source, const Rect* sourceRect, Bitmap* dest, const Rect* destRect);
void BlitNothing(const Bitmap* source, const Rect* sourceRect, Bitmap* dest, const Rect* destRect);
void BlitCopy(const Bitmap* source, const Rect* sourceRect, Bitmap* dest, const Rect* destRect);
void BlitAdd(const Bitmap* source, const Rect* sourceRect, Bitmap* dest, const Rect* destRect);
void BlitAddAlpha(const Bitmap* source, const Rect* sourceRect, Bitmap* dest, const Rect* destRect);
void BlitAlpha(const Bitmap* source, const Rect* sourceRect, Bitmap* dest, const Rect* destRect);
void BlitAlphaTest(const Bitmap* source, const Rect* sourceRect, Bitmap* dest, const Rect* destRect);

// Bit 23 of the processor feature word: packed-integer SIMD, which selects the full blitter set.
inline constexpr uint32_t kFeaturePackedInteger = 0x00800000u;

// The processor's feature word (EDX of CPUID leaf 1 on x86; on other processors bit 23 alone when the
// compiler targets a packed-integer SIMD extension, else 0).
uint32_t GetProcessorFeatures();

// Fills the blend table for the given feature word (InstallBlitters passes the processor's own).
void InstallBlittersFor(uint32_t features);

// The rule in cell (srcFactor, dstFactor); BlendRule::kNone for an empty cell or indices outside 0 to 31.
BlendRule BlendTableRule(int32_t srcFactor, int32_t dstFactor);
// The routine in cell (srcFactor, dstFactor); null for an empty cell or indices outside 0 to 31.
BlitRoutine BlendTableCell(int32_t srcFactor, int32_t dstFactor);
// The blit routine that runs a rule; null for BlendRule::kNone.
BlitRoutine BlitRoutineFor(BlendRule rule);

// The vector level of the routines' inner loops: the highest level with loops of its own (scalar, SSE2 and
// AVX2 where the build targets x86) at or below platform::CpuLevelInUse(). Every level produces the same bytes.
// Tests and benchmarks choose one through platform::ForceCpuLevelForTesting.
platform::CpuLevel CurrentBlitLevel();
// The level the blitters run on this processor when nothing caps it.
platform::CpuLevel BestBlitLevel();
// True when the blitters have loops of exactly this level and this processor runs them.
bool BlitLevelSupported(platform::CpuLevel level);

}  // namespace kbz
