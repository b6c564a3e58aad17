// The scalar mixing kernels: the plain formulas, frame by frame, and the reference for the vector kernels.
#include <algorithm>
#include <cmath>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "platform/common/sound_mix_kernels.h"

namespace kbz::platform {

namespace {

int16_t Saturate(int32_t value) { return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX)); }

// An interpolated value times a scaled gain, rounded to the nearest unit of the sums (ties to even, as the
// vector conversion does). Where SSE is there, its conversion is that rounding in one instruction.
int32_t Scale(int32_t value, float gain) {
  const float product = static_cast<float>(value) * gain;
#if defined(__SSE__)
  return _mm_cvtss_si32(_mm_set_ss(product));
#else
  return static_cast<int32_t>(std::lrintf(product));
#endif
}

}  // namespace

void MixScalar(MixVoice* v, int32_t* left, int32_t* right, uint32_t frames, uint32_t outputRate) {
  const uint32_t factor = WeightFactor(outputRate);
  const int16_t* d = v->data;
  const uint32_t count = v->frames;
  const float gl = v->gainLeft * kGainToSum;
  const float gr = v->gainRight * kGainToSum;
  uint32_t pos = v->pos;
  uint32_t frac = v->frac;
  for (uint32_t n = 0; n < frames; ++n) {
    const int32_t w = static_cast<int32_t>((static_cast<uint64_t>(frac) * factor) >> 16);
    const bool last = pos + 1 >= count;
    const uint32_t next = last ? 0 : pos + 1;
    if (v->channels == 1) {
      const int32_t s0 = d[pos];
      const int32_t s1 = (last && !v->looping) ? 0 : d[next];
      const int32_t value = s0 * (kWeightOne - w) + s1 * w;
      left[n] += Scale(value, gl);
      right[n] += Scale(value, gr);
    } else {
      const int32_t l0 = d[2 * pos];
      const int32_t r0 = d[2 * pos + 1];
      const int32_t l1 = (last && !v->looping) ? 0 : d[2 * next];
      const int32_t r1 = (last && !v->looping) ? 0 : d[2 * next + 1];
      left[n] += Scale(l0 * (kWeightOne - w) + l1 * w, gl);
      right[n] += Scale(r0 * (kWeightOne - w) + r1 * w, gr);
    }
    frac += v->stepFrac;
    pos += v->stepInt;
    if (frac >= outputRate) {
      frac -= outputRate;
      ++pos;
    }
    if (pos >= count) {
      if (!v->looping) {
        v->playing = false;
        pos = count;
        frac = 0;
        break;
      }
      pos %= count;
    }
  }
  v->pos = pos;
  v->frac = frac;
}

void ResolveScalar(const int32_t* left, const int32_t* right, int16_t* out, uint32_t frames) {
  for (uint32_t n = 0; n < frames; ++n) {
    out[2 * n] = Saturate((left[n] + 128) >> 8);
    out[2 * n + 1] = Saturate((right[n] + 128) >> 8);
  }
}

}  // namespace kbz::platform
