// The processor level: the KEBZO_CPU setting against every processor level, level names, and the test hook
// that the blitters follow.
#include <gtest/gtest.h>

#include "platform/cpu_features.h"
#include "render/blitters.h"

namespace kbz::platform {
namespace {

TEST(CpuLevel, SettingCapsTheProcessorLevelAndIgnoresUnknownValues) {
  struct Case {
    CpuLevel detected;
    const char* value;
    CpuLevel expected;
    bool known;
  };
  const Case cases[] = {
      // Unset or empty: the processor's own level.
      {CpuLevel::Avx512, nullptr, CpuLevel::Avx512, true},
      {CpuLevel::Sse2, "", CpuLevel::Sse2, true},
      // A level at or below the processor's is taken as it is.
      {CpuLevel::Avx512, "scalar", CpuLevel::Scalar, true},
      {CpuLevel::Avx512, "sse2", CpuLevel::Sse2, true},
      {CpuLevel::Avx512, "ssse3", CpuLevel::Ssse3, true},
      {CpuLevel::Avx512, "avx2", CpuLevel::Avx2, true},
      {CpuLevel::Avx512, "avx512", CpuLevel::Avx512, true},
      {CpuLevel::Avx2, "avx2", CpuLevel::Avx2, true},
      // Above it: capped to what the processor has.
      {CpuLevel::Avx2, "avx512", CpuLevel::Avx2, true},
      {CpuLevel::Sse2, "avx2", CpuLevel::Sse2, true},
      {CpuLevel::Scalar, "avx512", CpuLevel::Scalar, true},
      // Anything else is not a level: the processor's own, reported as unknown.
      {CpuLevel::Avx2, "AVX2", CpuLevel::Avx2, false},
      {CpuLevel::Avx2, "avx", CpuLevel::Avx2, false},
      {CpuLevel::Avx2, "avx2 ", CpuLevel::Avx2, false},
      {CpuLevel::Avx2, "sse", CpuLevel::Avx2, false},
      {CpuLevel::Scalar, "none", CpuLevel::Scalar, false},
      {CpuLevel::Avx512, "0", CpuLevel::Avx512, false},
  };
  for (const Case& c : cases) {
    bool known = !c.known;
    EXPECT_EQ(CpuLevelFromSetting(c.detected, c.value, &known), c.expected)
        << CpuLevelName(c.detected) << " with \"" << (c.value ? c.value : "(unset)") << "\"";
    EXPECT_EQ(known, c.known) << CpuLevelName(c.detected) << " with \"" << (c.value ? c.value : "(unset)") << "\"";
  }
}

TEST(CpuLevel, NamesReadBackAsTheirLevels) {
  for (CpuLevel level : kCpuLevels) {
    CpuLevel parsed = CpuLevel::Scalar;
    ASSERT_TRUE(ParseCpuLevel(CpuLevelName(level), &parsed)) << CpuLevelName(level);
    EXPECT_EQ(parsed, level);
  }
  CpuLevel untouched = CpuLevel::Ssse3;
  EXPECT_FALSE(ParseCpuLevel(nullptr, &untouched));
  EXPECT_FALSE(ParseCpuLevel("", &untouched));
  EXPECT_EQ(untouched, CpuLevel::Ssse3);
}

// Forcing any level runs the blitters at the highest level they have loops for at or below it; a level above
// the processor's is capped; releasing goes back to the level chosen at start.
TEST(CpuLevel, ForcedLevelsReachTheBlittersAndReleaseRestoresTheChoice) {
  const CpuLevel before = CpuLevelInUse();
  const CpuLevel blitBefore = CurrentBlitLevel();
  for (CpuLevel level : kCpuLevels) {
    const CpuLevel inForce = ForceCpuLevelForTesting(level);
    EXPECT_EQ(inForce, level <= DetectedCpuLevel() ? level : DetectedCpuLevel()) << CpuLevelName(level);
    EXPECT_EQ(CpuLevelInUse(), inForce);
    CpuLevel expected = CpuLevel::Scalar;
    for (CpuLevel candidate : kCpuLevels)
      if (candidate <= inForce && BlitLevelSupported(candidate)) expected = candidate;
    EXPECT_EQ(CurrentBlitLevel(), expected) << CpuLevelName(level);
  }
  EXPECT_EQ(CurrentBlitLevel(), BestBlitLevel());
  ReleaseCpuLevelForTesting();
  EXPECT_EQ(CpuLevelInUse(), before);
  EXPECT_EQ(CurrentBlitLevel(), blitBefore);
#if defined(__x86_64__)
  EXPECT_GE(DetectedCpuLevel(), CpuLevel::Sse2);  // SSE2 is part of x86-64
  ForceCpuLevelForTesting(CpuLevel::Ssse3);
  EXPECT_EQ(CurrentBlitLevel(), CpuLevel::Sse2);  // no SSSE3 loops: the SSE2 ones
  ReleaseCpuLevelForTesting();
#endif
}

}  // namespace
}  // namespace kbz::platform
