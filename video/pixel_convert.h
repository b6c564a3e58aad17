// Pixel conversions of the video side: frame-buffer rows (0xAARRGGBB) into the display's 32, 24 and 16-bit
// formats, and decoded R, G, B, A bytes into the engine's pixel order. Each routine has a portable scalar
// form and vector forms (SSE2, SSSE3, AVX2 where the build targets x86), run at the highest of those levels at
// or below platform::CpuLevelInUse(); tests force each level through platform::ForceCpuLevelForTesting and
// compare them byte for byte, benchmarks measure each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cpu_features.h"

namespace kbz {

// The level the conversions run on this processor when nothing caps it (Scalar off x86).
platform::CpuLevel DetectedConvertLevel();
// The level of the routines in use.
platform::CpuLevel CurrentConvertLevel();

// One row of count pixels into the display format:
//   32: the pixel values unchanged (4 bytes each);
//   24: bytes blue, green, red (the low three bytes of the value), alpha dropped;
//   16: (R & 0xF8) << 8 | (G & 0xFC) << 3 | B >> 3 as a little-endian 16-bit value (5-6-5, truncated).
void ConvertRow32(const uint32_t* source, uint8_t* destination, int32_t count);
void ConvertRow24(const uint32_t* source, uint8_t* destination, int32_t count);
void ConvertRow16(const uint32_t* source, uint8_t* destination, int32_t count);

// width x height pixels (rows packed, stride = width) into a surface whose rows are pitch bytes apart.
// Depths other than 32, 24 and 16 copy nothing; false then.
bool ConvertFrame(int32_t depth, const uint32_t* source, int32_t width, int32_t height, uint8_t* destination,
                  int32_t pitch);

// In place: each pixel's memory bytes R, G, B, A become the value A << 24 | R << 16 | G << 8 | B (bytes 0 and
// 2 trade places). Returns true when no alpha byte lies strictly between 0 and 255.
bool SwapRedBlue(uint32_t* pixels, size_t count);

}  // namespace kbz
