// What the processor offers the vector code: one ladder of instruction-set levels, the level in force (the
// processor's own, capped by the KEBZO_CPU environment variable, or one a test forced), and the processor's
// feature word. Every module with vector kernels (blitters, pixel conversions) keeps its own list of the
// levels it has kernels for and runs the highest of them at or below CpuLevelInUse().
#pragma once

#include <cstdint>

namespace kbz::platform {

// Each level includes the ones below it.
enum class CpuLevel : int {
  Scalar = 0,  // portable code only
  Sse2 = 1,
  Ssse3 = 2,
  Avx2 = 3,    // with the system saving the 256-bit registers
  Avx512 = 4,  // F, BW, CD, DQ and VL, with the system saving the 512-bit registers
};
inline constexpr CpuLevel kCpuLevels[] = {CpuLevel::Scalar, CpuLevel::Sse2, CpuLevel::Ssse3, CpuLevel::Avx2,
                                          CpuLevel::Avx512};

// The highest level this processor runs (Scalar on processors other than x86). Asked once.
CpuLevel DetectedCpuLevel();

// The level vector code runs at: the one a test forced, else DetectedCpuLevel() capped by KEBZO_CPU. The
// variable is read once, at the first call; a value that names no level is ignored with one line on stderr.
CpuLevel CpuLevelInUse();

// "scalar", "sse2", "ssse3", "avx2", "avx512".
const char* CpuLevelName(CpuLevel level);
// The level a name stands for (exactly as CpuLevelName writes it); false for anything else.
bool ParseCpuLevel(const char* name, CpuLevel* level);

// What a KEBZO_CPU value makes of a processor's level: the named level, but never above the processor's;
// the processor's own when the value is missing or empty, or names no level (*known is then false).
CpuLevel CpuLevelFromSetting(CpuLevel detected, const char* value, bool* known);

// The processor's feature word: EDX of the identification instruction's leaf 1 on x86, 0 when the processor
// has no such instruction and on other processors.
uint32_t CpuIdFeatureWord();

// Tests and benchmarks: runs every vector module at this level (capped at DetectedCpuLevel(), never by
// KEBZO_CPU) until released; returns the level in force. Not for use while other threads draw or convert.
CpuLevel ForceCpuLevelForTesting(CpuLevel level);
// Back to the level chosen from the processor and KEBZO_CPU.
void ReleaseCpuLevelForTesting();

// A module that caches its kernels registers here once, when it first picks them, and picks again whenever
// a test forces or releases a level. The listener receives the new CpuLevelInUse().
using CpuLevelListener = void (*)(CpuLevel level);
void AddCpuLevelListener(CpuLevelListener listener);

}  // namespace kbz::platform
