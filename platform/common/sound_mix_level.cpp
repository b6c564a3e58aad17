// The mixing level: the highest kernel set this build has at or below the processor level in force.
#include "platform/common/sound_mix_kernels.h"
#include "platform/cpu_features.h"

namespace kbz::platform {

namespace {

bool BuiltWithAvx2() {
  static const bool built = Avx2SoundMixKernels() != nullptr;
  return built;
}

}  // namespace

bool ProcessorRunsAvx2() { return DetectedCpuLevel() >= CpuLevel::Avx2; }

SoundMixLevel ResolveSoundMixLevel(SoundMixLevel level) {
  if (level == SoundMixLevel::Auto) return SoundMixLevelInUse();
  if (level == SoundMixLevel::Avx2 && !SoundMixLevelAvailable(level)) return SoundMixLevel::Scalar;
  return level;
}

// Read on the audio thread once per period: CpuLevelInUse() is safe to call from any thread.
SoundMixLevel SoundMixLevelInUse() {
  return BuiltWithAvx2() && CpuLevelInUse() >= CpuLevel::Avx2 ? SoundMixLevel::Avx2 : SoundMixLevel::Scalar;
}

bool SoundMixLevelAvailable(SoundMixLevel level) {
  return level != SoundMixLevel::Avx2 || (BuiltWithAvx2() && ProcessorRunsAvx2());
}

}  // namespace kbz::platform
