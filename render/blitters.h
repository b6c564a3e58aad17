// The blit routines, the blend table that holds them, and the processor query that chooses them.
#pragma once

#include <cstdint>

#include "kebzo/bitmap.h"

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

// The routine in cell (srcFactor, dstFactor); null for an empty cell or indices outside 0 to 31.
BlitRoutine BlendTableCell(int32_t srcFactor, int32_t dstFactor);

// The instruction set the routines' inner loops use. Every level produces the same bytes.
enum class BlitLevel : int { kScalar = 0, kSse2 = 1, kAvx2 = 2 };

// The best level this processor runs; chosen at start-up.
BlitLevel BestBlitLevel();
BlitLevel CurrentBlitLevel();
bool BlitLevelSupported(BlitLevel level);
// Forces a level for tests and benchmarks; false (and nothing changed) when this processor cannot run it.
bool SetBlitLevelForTesting(BlitLevel level);
const char* BlitLevelName(BlitLevel level);

}  // namespace kbz
