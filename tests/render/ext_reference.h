// The tinted and transformed drawing rules written out pixel by pixel, as the reference the renderer's span
// loops must match byte for byte. Slow by design: every target pixel is visited, every product is exact.
#pragma once

#include <cstdint>

#include "kebzo/bitmap.h"
#include "kebzo/ext.h"

namespace kbz::test {

// DrawBitmapTinted by the rules, under the current drawing state.
void ReferenceDrawBitmapTinted(Bitmap* bitmap, int32_t x, int32_t y, const Rect* src, uint32_t tint);

// DrawBitmapTransformed by the rules, under the current drawing state.
void ReferenceDrawBitmapTransformed(Bitmap* bitmap, const Rect* src, const KbzTransform* transform);

// floor((a x b + c x d) / 65536), saturated to +-2^62; exact for every int64 operand (a 128-bit sum).
int64_t ReferenceShiftedSum(int64_t a, int64_t b, int64_t c, int64_t d);

// The binary angle of a finite angle in degrees: round_half_even(angle x 65536 / 360) mod 65536.
uint32_t ReferenceBinaryAngle(float degrees);

}  // namespace kbz::test
