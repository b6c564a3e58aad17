// The mixing routines of the software sound device: one playing buffer (a voice) resampled, attenuated and
// panned into 32-bit sums, and the sums turned into 16-bit stereo, at the vector level the processor allows.
//
// The mix, per output frame and buffer: the buffer's position is an integer frame plus a fraction counted in
// 1/outputRate steps, advanced by exactly frequency/outputRate each frame, so it never drifts. The sample is
// interpolated linearly between the two neighbouring frames with a 14-bit weight and kept whole (32 bits),
// multiplied by the side's gain as a 32-bit float, rounded to the nearest 1/256 of a 16-bit step and summed in
// 32 bits; the sum is rounded to the nearest step once, at the end, and saturated to 16 bits. One voice's
// output is therefore within 0.51 of a step of the exact product, with no bias, and a buffer at 0 dB, centre
// pan and the output rate passes its samples through unchanged. The vector path (AVX2) computes exactly the
// same numbers as the scalar path (the same float operations, rounded to nearest, ties to even).
#pragma once

#include <cstdint>

namespace kbz::platform {

enum class SoundMixLevel { Auto, Scalar, Avx2 };

// The level the mixer uses now (never Auto): the highest it has kernels for at or below the processor level
// in force (cpu_features.h: KEBZO_CPU, or what a test forces with ForceCpuLevelForTesting).
SoundMixLevel SoundMixLevelInUse();
bool SoundMixLevelAvailable(SoundMixLevel level);

// Linear gain of an attenuation in hundredths of a decibel: 1 at 0, 0 at -10000 and below.
float SoundGainFromHundredths(int32_t hundredths);

// One playing buffer as the mixing routines see it.
struct MixVoice {
  const int16_t* data = nullptr;
  uint32_t frames = 0;    // whole frames at data
  int32_t channels = 1;   // 1 or 2
  uint32_t pos = 0;       // frame index
  uint32_t frac = 0;      // fraction of a frame in 1/outputRate steps, below outputRate
  uint32_t stepInt = 0;   // frequency / outputRate
  uint32_t stepFrac = 0;  // frequency % outputRate
  float gainLeft = 0.0f;  // linear, 1 = 0 dB
  float gainRight = 0.0f;
  bool looping = false;
  bool playing = false;  // cleared when a voice that does not loop reaches its end
};

// Adds frames output frames of the voice to the planar sums left and right and advances it.
void MixVoiceInto(MixVoice* voice, int32_t* left, int32_t* right, uint32_t frames, uint32_t outputRate,
                  SoundMixLevel level);
// Turns the sums into interleaved 16-bit stereo.
void ResolveMix(const int32_t* left, const int32_t* right, int16_t* out, uint32_t frames, SoundMixLevel level);

}  // namespace kbz::platform
