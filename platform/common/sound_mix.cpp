// The entries of the mixing routines: the voice's checks, the choice of kernels by level, and the AVX2 path's
// hand-over to the scalar kernel near the end of the data. The attenuation-to-gain table lives here too.
#include "platform/common/sound_mix.h"

#include <algorithm>
#include <cmath>

#include "platform/common/sound_mix_kernels.h"
#include "platform/sound_device.h"

namespace kbz::platform {

namespace {

void MixVector(const SoundMixKernels& kernels, MixVoice* v, int32_t* left, int32_t* right, uint32_t frames,
               uint32_t outputRate) {
  const bool passThrough = v->stepInt == 1 && v->stepFrac == 0;
  if (!passThrough && !VectorFits(v, outputRate)) {
    MixScalar(v, left, right, frames, outputRate);
    return;
  }
  uint32_t done = 0;
  while (done < frames && v->playing) {
    done += kernels.mixBlocks(v, left + done, right + done, frames - done, outputRate);
    if (done >= frames) break;
    // Near the end of the data (or the last few frames): the scalar path takes a few frames.
    const uint32_t step = std::min<uint32_t>(8, frames - done);
    MixScalar(v, left + done, right + done, step, outputRate);
    done += step;
  }
}

}  // namespace

float SoundGainFromHundredths(int32_t hundredths) {
  if (hundredths <= kSoundVolumeMin) return 0.0f;
  if (hundredths >= 0) return 1.0f;
  return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

void MixVoiceInto(MixVoice* voice, int32_t* left, int32_t* right, uint32_t frames, uint32_t outputRate,
                  SoundMixLevel level) {
  if (!voice->playing || voice->data == nullptr || voice->frames == 0 || outputRate == 0) return;
  if (voice->pos >= voice->frames) {
    if (!voice->looping) {
      voice->playing = false;
      return;
    }
    voice->pos %= voice->frames;
  }
  if (voice->frac >= outputRate) voice->frac = 0;
  if (ResolveSoundMixLevel(level) == SoundMixLevel::Avx2)
    MixVector(*Avx2SoundMixKernels(), voice, left, right, frames, outputRate);
  else
    MixScalar(voice, left, right, frames, outputRate);
}

void ResolveMix(const int32_t* left, const int32_t* right, int16_t* out, uint32_t frames, SoundMixLevel level) {
  uint32_t n = 0;
  if (ResolveSoundMixLevel(level) == SoundMixLevel::Avx2) n = Avx2SoundMixKernels()->resolve(left, right, out, frames);
  ResolveScalar(left + n, right + n, out + 2 * n, frames - n);
}

}  // namespace kbz::platform
