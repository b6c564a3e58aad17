// The mixing kernels behind MixVoiceInto and ResolveMix, one set per instruction set, and the helpers they
// share. The helpers have internal linkage: this header is compiled with different instruction sets, and no
// copy of it may be shared between them.
#pragma once

#include <cstdint>

#include "platform/common/sound_mix.h"

namespace kbz::platform {

// The level that runs for a requested one: Auto becomes the best the processor and the build have, a level
// either lacks becomes Scalar.
SoundMixLevel ResolveSoundMixLevel(SoundMixLevel level);
// True when the processor runs AVX2.
bool ProcessorRunsAvx2();

// The scalar path; also the reference for the vector path. MixScalar mixes frames output frames of the voice
// and advances it, stopping a voice that does not loop at its end.
void MixScalar(MixVoice* v, int32_t* left, int32_t* right, uint32_t frames, uint32_t outputRate);
void ResolveScalar(const int32_t* left, const int32_t* right, int16_t* out, uint32_t frames);

// A vector level's kernels. mixBlocks mixes whole blocks of eight frames while the data lies far enough from
// the voice's end and returns the frames it mixed (possibly 0); resolve turns whole blocks of eight frames of
// the sums into stereo and returns the frames it wrote. The callers take the rest on the scalar path.
struct SoundMixKernels {
  uint32_t (*mixBlocks)(MixVoice* v, int32_t* left, int32_t* right, uint32_t frames, uint32_t outputRate);
  uint32_t (*resolve)(const int32_t* left, const int32_t* right, int16_t* out, uint32_t frames);
};
// Null when this build has no AVX2 kernels.
const SoundMixKernels* Avx2SoundMixKernels();

namespace {

inline constexpr int32_t kWeightOne = 16384;  // interpolation weights are 14-bit

// The factor that takes a gain to the sums' units: an interpolated value (the sample x 2^14) times the gain,
// in 1/256 of a 16-bit step. A power of two, so the scaled gain is exact.
inline constexpr float kGainToSum = 256.0f / kWeightOne;

// The factor that turns a fraction (in 1/outputRate steps) into a 14-bit weight: w = frac * factor >> 16.
inline uint32_t WeightFactor(uint32_t outputRate) { return (1u << 30) / outputRate; }

// The lane states (position, fraction) of eight consecutive output frames starting at the voice's own.
inline void LaneStates(const MixVoice* v, uint32_t outputRate, uint32_t* pos, uint32_t* frac) {
  uint32_t p = v->pos;
  uint32_t f = v->frac;
  for (int k = 0; k < 8; ++k) {
    pos[k] = p;
    frac[k] = f;
    f += v->stepFrac;
    p += v->stepInt;
    if (f >= outputRate) {
      f -= outputRate;
      ++p;
    }
  }
}

// Whether the vector path can take this voice: the weight factor fits 16 bits, fractions fit 16 bits, and
// eight frames never span more than the loaded data.
inline bool VectorFits(const MixVoice* v, uint32_t outputRate) {
  if (outputRate <= 16384 || outputRate > 65535) return false;
  const uint64_t freq = static_cast<uint64_t>(v->stepInt) * outputRate + v->stepFrac;
  return freq * 8 <= static_cast<uint64_t>(outputRate) * 13;
}

}  // namespace

}  // namespace kbz::platform
