// The mixing level: what the processor runs, the environment's starting choice and the level a test forces.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/sound_mix_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#define KBZ_SOUND_X86 1
#else
#define KBZ_SOUND_X86 0
#endif

namespace kbz::platform {

namespace {

std::atomic<int> g_forcedLevel{-1};  // -1: not yet decided

SoundMixLevel LevelFromEnvironment() {
  const char* value = std::getenv("KEBZO_SOUND_MIX");
  if (value != nullptr && std::strcmp(value, "scalar") == 0) return SoundMixLevel::Scalar;
  if (value != nullptr && std::strcmp(value, "avx2") == 0) return SoundMixLevel::Avx2;
  return SoundMixLevel::Auto;
}

// The AVX2 kernels run when the processor has AVX2 and this build has the kernels.
bool CanRunAvx2() {
  static const bool can = ProcessorRunsAvx2() && Avx2SoundMixKernels() != nullptr;
  return can;
}

}  // namespace

bool ProcessorRunsAvx2() {
#if KBZ_SOUND_X86
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
#else
  return false;
#endif
}

SoundMixLevel ResolveSoundMixLevel(SoundMixLevel level) {
  if (level == SoundMixLevel::Auto) return CanRunAvx2() ? SoundMixLevel::Avx2 : SoundMixLevel::Scalar;
  if (level == SoundMixLevel::Avx2 && !CanRunAvx2()) return SoundMixLevel::Scalar;
  return level;
}

void ForceSoundMixLevel(SoundMixLevel level) { g_forcedLevel.store(static_cast<int>(level)); }

SoundMixLevel SoundMixLevelInUse() {
  int level = g_forcedLevel.load();
  if (level < 0) {
    level = static_cast<int>(LevelFromEnvironment());
    int expected = -1;
    if (!g_forcedLevel.compare_exchange_strong(expected, level)) level = expected;
  }
  return ResolveSoundMixLevel(static_cast<SoundMixLevel>(level));
}

bool SoundMixLevelAvailable(SoundMixLevel level) { return level != SoundMixLevel::Avx2 || CanRunAvx2(); }

}  // namespace kbz::platform
