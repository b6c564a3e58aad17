// The software sound device shared by the backends: secondary buffers and the scalar and AVX2 mixing paths.
#include "platform/sound_mixer.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kbz::platform {

using win32::Result;

namespace {

// Interpolation weights run from 0 to kWeightOne, so a weight and its complement both fit a signed
// 16-bit lane for _mm256_madd_epi16, and a weighted sum shifted right by 14 is back at sample
// scale.
constexpr int32_t kWeightOne = 16384;  // interpolation weights are 14-bit

// Holds a SoundMixLevel as an int. It stays -1 until the first SoundMixLevelInUse call or a
// ForceSoundMixLevel call stores a level.
std::atomic<int> g_forcedLevel{-1};  // -1: not yet decided

// Only the exact lowercase strings "scalar" and "avx2" pick a level; an unset variable or any
// other text gives Auto.
SoundMixLevel LevelFromEnvironment() {
  const char* value = std::getenv("KEBZO_SOUND_MIX");
  if (value != nullptr && std::strcmp(value, "scalar") == 0) return SoundMixLevel::Scalar;
  if (value != nullptr && std::strcmp(value, "avx2") == 0) return SoundMixLevel::Avx2;
  return SoundMixLevel::Auto;
}

// The processor query runs once; the function-local static keeps its answer for every later call.
bool CpuHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

// Auto becomes Avx2 or Scalar depending on the processor, and an Avx2 request on a processor
// without AVX2 falls back to Scalar. The result is never Auto.
SoundMixLevel Resolve(SoundMixLevel level) {
  if (level == SoundMixLevel::Auto) return CpuHasAvx2() ? SoundMixLevel::Avx2 : SoundMixLevel::Scalar;
  if (level == SoundMixLevel::Avx2 && !CpuHasAvx2()) return SoundMixLevel::Scalar;
  return level;
}

// The factor that turns a fraction (in 1/outputRate steps) into a 14-bit weight: w = frac * factor >> 16.
uint32_t WeightFactor(uint32_t outputRate) { return (1u << 30) / outputRate; }

// The scalar path; also the reference for the vector path.
void MixScalar(MixVoice* v, int32_t* left, int32_t* right, uint32_t frames, uint32_t outputRate) {
  // For outputRate 44100 the factor is 1073741824 / 44100 = 24347. A fraction is always below
  // outputRate, so every weight comes out below 2^14.
  const uint32_t factor = WeightFactor(outputRate);
  const int16_t* d = v->data;
  const uint32_t count = v->frames;
  const int32_t gl = v->gainLeft;
  const int32_t gr = v->gainRight;
  uint32_t pos = v->pos;
  uint32_t frac = v->frac;
  for (uint32_t n = 0; n < frames; ++n) {
    // For frac 22050 at 44100 Hz: 22050 * 24347 >> 16 = 8191, about half of kWeightOne, so the two
    // samples count roughly equally.
    const int32_t w = static_cast<int32_t>((static_cast<uint64_t>(frac) * factor) >> 16);
    // On the last frame the second sample is frame 0 when looping; otherwise it is silence, so a
    // one-shot sound fades toward zero instead of reading past its data.
    const bool last = pos + 1 >= count;
    const uint32_t next = last ? 0 : pos + 1;
    if (v->channels == 1) {
      const int32_t s0 = d[pos];
      const int32_t s1 = (last && !v->looping) ? 0 : d[next];
      const int32_t value = (s0 * (kWeightOne - w) + s1 * w) >> 14;
      // A gain of 65536 is full level, so value * 65536 >> 8 leaves the sums 256 times the sample.
      // ResolveMix shifts those 8 bits off again, and 32767 * 65536 still fits an int32.
      left[n] += (value * gl) >> 8;
      right[n] += (value * gr) >> 8;
    } else {
      const int32_t l0 = d[2 * pos];
      const int32_t r0 = d[2 * pos + 1];
      const int32_t l1 = (last && !v->looping) ? 0 : d[2 * next];
      const int32_t r1 = (last && !v->looping) ? 0 : d[2 * next + 1];
      const int32_t lv = (l0 * (kWeightOne - w) + l1 * w) >> 14;
      const int32_t rv = (r0 * (kWeightOne - w) + r1 * w) >> 14;
      left[n] += (lv * gl) >> 8;
      right[n] += (rv * gr) >> 8;
    }
    // The position moves by frequency / outputRate source frames per output frame. At 22050 Hz
    // into 44100 Hz, stepInt is 0 and stepFrac is 22050, so pos advances on every second output
    // frame.
    frac += v->stepFrac;
    pos += v->stepInt;
    if (frac >= outputRate) {
      frac -= outputRate;
      ++pos;
    }
    // A one-shot voice stops with pos parked at count, and the remaining output frames get nothing
    // from it. A looping voice wraps modulo its length.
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

// The lane states (position, fraction) of eight consecutive output frames starting at the voice's own.
void LaneStates(const MixVoice* v, uint32_t outputRate, uint32_t* pos, uint32_t* frac) {
  // Same stepping rule as MixScalar, so lane k holds the state of the k-th next output frame. Lane
  // 0 is the voice's current state.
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
bool VectorFits(const MixVoice* v, uint32_t outputRate) {
  // The upper bound keeps fractions below 2^16. Above 16384 the factor 2^30 / rate drops below
  // 2^16, so both operands fit _mm256_mulhi_epu16's 16-bit lanes.
  if (outputRate <= 16384 || outputRate > 65535) return false;
  const uint64_t freq = static_cast<uint64_t>(v->stepInt) * outputRate + v->stepFrac;
  // Caps the step at 13/8 source frames per output frame. Lane 7 then sits at most 12 frames past
  // lane 0, so each interpolation pair falls inside the samples loaded at p0.
  return freq * 8 <= static_cast<uint64_t>(outputRate) * 13;
}

__attribute__((target("avx2"))) uint32_t MixAvx2Blocks(MixVoice* v, int32_t* left, int32_t* right, uint32_t frames,
                                                       uint32_t outputRate) {
  const uint32_t count = v->frames;
  // The 24-frame margin covers every load and each next sample of a block, so the wrap and
  // end-of-data cases in MixScalar never arise here. Returning 0 hands the frames to the scalar
  // path.
  if (frames < 8 || v->pos + 24 > count) return 0;
  const __m256i gl = _mm256_set1_epi32(v->gainLeft);
  const __m256i gr = _mm256_set1_epi32(v->gainRight);
  uint32_t n = 0;

  // Needs frac == 0 as well as the unit step. A nonzero fraction at unit step goes to the
  // interpolating code below.
  if (v->stepInt == 1 && v->stepFrac == 0 && v->frac == 0) {
    // At the output rate with no fraction every weight is 0: the frames themselves.
    uint32_t pos = v->pos;
    if (v->channels == 1) {
      // The loop stops while pos + 8 < count, so pos stays below count and no wrap is needed
      // afterwards.
      for (; n + 8 <= frames && pos + 8 < count; n += 8, pos += 8) {
        const __m256i s = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v->data + pos)));
        const __m256i l = _mm256_srai_epi32(_mm256_mullo_epi32(s, gl), 8);
        const __m256i r = _mm256_srai_epi32(_mm256_mullo_epi32(s, gr), 8);
        __m256i* pl = reinterpret_cast<__m256i*>(left + n);
        __m256i* pr = reinterpret_cast<__m256i*>(right + n);
        _mm256_storeu_si256(pl, _mm256_add_epi32(_mm256_loadu_si256(pl), l));
        _mm256_storeu_si256(pr, _mm256_add_epi32(_mm256_loadu_si256(pr), r));
      }
    } else {
      for (; n + 8 <= frames && pos + 8 < count; n += 8, pos += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v->data + 2 * pos));
        // Each 32-bit lane holds one little-endian stereo frame. The shift pair sign-extends the
        // low half (left), and the arithmetic shift takes the high half (right).
        const __m256i sl = _mm256_srai_epi32(_mm256_slli_epi32(s, 16), 16);
        const __m256i sr = _mm256_srai_epi32(s, 16);
        const __m256i l = _mm256_srai_epi32(_mm256_mullo_epi32(sl, gl), 8);
        const __m256i r = _mm256_srai_epi32(_mm256_mullo_epi32(sr, gr), 8);
        __m256i* pl = reinterpret_cast<__m256i*>(left + n);
        __m256i* pr = reinterpret_cast<__m256i*>(right + n);
        _mm256_storeu_si256(pl, _mm256_add_epi32(_mm256_loadu_si256(pl), l));
        _mm256_storeu_si256(pr, _mm256_add_epi32(_mm256_loadu_si256(pr), r));
      }
    }
    v->pos = pos;  // below count: the loop stops before the end
    return n;
  }

  // The pass-through block has already returned, so this test only applies to voices that resample
  // or carry a fraction.
  if (!VectorFits(v, outputRate)) return 0;
  alignas(32) uint32_t lanePos[8];
  alignas(32) uint32_t laneFrac[8];
  LaneStates(v, outputRate, lanePos, laneFrac);
  __m256i P = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanePos));
  __m256i F = _mm256_load_si256(reinterpret_cast<const __m256i*>(laneFrac));
  // The advance for eight output frames is split into whole frames and a remainder. For 22050 Hz
  // at 44100 Hz, block is 176400, giving bq 4 and br 0.
  const uint64_t block = (static_cast<uint64_t>(v->stepInt) * outputRate + v->stepFrac) * 8;
  const __m256i bq = _mm256_set1_epi32(static_cast<int32_t>(block / outputRate));
  const __m256i br = _mm256_set1_epi32(static_cast<int32_t>(block % outputRate));
  const __m256i rate = _mm256_set1_epi32(static_cast<int32_t>(outputRate));
  const __m256i rateLess = _mm256_set1_epi32(static_cast<int32_t>(outputRate - 1));
  const __m256i factor = _mm256_set1_epi32(static_cast<int32_t>(WeightFactor(outputRate)));
  const __m256i one = _mm256_set1_epi32(kWeightOne);

  if (v->channels == 1) {
    for (; n + 8 <= frames; n += 8) {
      // Lane 0 is the earliest position in the block. Loads start there, and the other lanes index
      // relative to it.
      const uint32_t p0 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(P)));
      if (p0 + 24 > count) break;
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v->data + p0));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v->data + p0 + 1));
      // Lane k of a holds samples (2k, 2k+1) from p0, and lane k of b holds (2k+1, 2k+2). An even
      // rel takes lane rel/2 of a, and an odd rel takes lane (rel-1)/2 of b. Shifting the low bit
      // into the sign bit lets blendv choose b for odd lanes.
      const __m256i rel = _mm256_sub_epi32(P, _mm256_set1_epi32(static_cast<int32_t>(p0)));
      const __m256i half = _mm256_srli_epi32(rel, 1);
      const __m256i pa = _mm256_permutevar8x32_epi32(a, half);
      const __m256i pb = _mm256_permutevar8x32_epi32(b, half);
      const __m256i odd = _mm256_slli_epi32(rel, 31);
      const __m256i pair = _mm256_castps_si256(
          _mm256_blendv_ps(_mm256_castsi256_ps(pa), _mm256_castsi256_ps(pb), _mm256_castsi256_ps(odd)));
      // F's upper 16 bits are zero, so the high-half product is 0. The low half gives (frac *
      // factor) >> 16, the same weight as MixScalar.
      const __m256i w = _mm256_mulhi_epu16(F, factor);
      // Packs the weight pair into each lane: kWeightOne - w in the low half against the first
      // sample, w in the high half against the second.
      const __m256i wp = _mm256_or_si256(_mm256_sub_epi32(one, w), _mm256_slli_epi32(w, 16));
      // madd forms s0 * (kWeightOne - w) + s1 * w per lane, the same interpolation as MixScalar.
      const __m256i value = _mm256_srai_epi32(_mm256_madd_epi16(pair, wp), 14);
      const __m256i l = _mm256_srai_epi32(_mm256_mullo_epi32(value, gl), 8);
      const __m256i r = _mm256_srai_epi32(_mm256_mullo_epi32(value, gr), 8);
      __m256i* pl = reinterpret_cast<__m256i*>(left + n);
      __m256i* pr = reinterpret_cast<__m256i*>(right + n);
      _mm256_storeu_si256(pl, _mm256_add_epi32(_mm256_loadu_si256(pl), l));
      _mm256_storeu_si256(pr, _mm256_add_epi32(_mm256_loadu_si256(pr), r));
      F = _mm256_add_epi32(F, br);
      P = _mm256_add_epi32(P, bq);
      // Each lane's F and br are both below outputRate, so one carry is enough. The compare mask
      // is -1 where F reached the rate, and subtracting it adds one frame to P.
      const __m256i wrap = _mm256_cmpgt_epi32(F, rateLess);
      F = _mm256_sub_epi32(F, _mm256_and_si256(wrap, rate));
      P = _mm256_sub_epi32(P, wrap);
    }
  } else {
    // A 16-bit stereo frame is four bytes, so one int32 per frame lets whole frames be permuted as
    // lanes.
    const int32_t* frames32 = reinterpret_cast<const int32_t*>(v->data);
    const __m256i lowPairs = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i highPairs = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    // Added to the duplicated positions, this gives each output frame the frame indices rel and
    // rel + 1.
    const __m256i nextFrame = _mm256_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1);
    const __m256i planar = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    // Within each frame pair (La Ra Lb Rb) to (La Lb Ra Rb).
    const __m256i sides = _mm256_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15, 0, 1, 4, 5, 2, 3, 6, 7,
                                           8, 9, 12, 13, 10, 11, 14, 15);
    for (; n + 8 <= frames; n += 8) {
      const uint32_t p0 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(P)));
      // Checked before any load, so a block whose data would run past the margin is left to the
      // scalar path.
      if (p0 + 24 > count) break;
      // Lanes 4 to 7 can lie beyond the eight frames loaded at p0, so they get a second load at p4
      // with indices relative to p4.
      const uint32_t p4 = static_cast<uint32_t>(_mm256_extract_epi32(P, 4));
      const __m256i ca = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frames32 + p0));
      const __m256i cb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frames32 + p4));
      const __m256i base = _mm256_setr_epi32(
          static_cast<int32_t>(p0), static_cast<int32_t>(p0), static_cast<int32_t>(p0), static_cast<int32_t>(p0),
          static_cast<int32_t>(p4), static_cast<int32_t>(p4), static_cast<int32_t>(p4), static_cast<int32_t>(p4));
      const __m256i rel = _mm256_sub_epi32(P, base);
      const __m256i ia = _mm256_add_epi32(_mm256_permutevar8x32_epi32(rel, lowPairs), nextFrame);
      const __m256i ib = _mm256_add_epi32(_mm256_permutevar8x32_epi32(rel, highPairs), nextFrame);
      // After the byte shuffle, each lane pair holds the two left samples and then the two right
      // samples, so madd yields [L0 R0 L1 R1 L2 R2 L3 R3].
      const __m256i qa = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(ca, ia), sides);
      const __m256i qb = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(cb, ib), sides);
      const __m256i w = _mm256_mulhi_epu16(F, factor);
      const __m256i wp = _mm256_or_si256(_mm256_sub_epi32(one, w), _mm256_slli_epi32(w, 16));
      const __m256i wa = _mm256_permutevar8x32_epi32(wp, lowPairs);
      const __m256i wb = _mm256_permutevar8x32_epi32(wp, highPairs);
      // The planar permutation turns [L0 R0 L1 R1 L2 R2 L3 R3] into [L0 L1 L2 L3 R0 R1 R2 R3].
      const __m256i ma = _mm256_permutevar8x32_epi32(_mm256_srai_epi32(_mm256_madd_epi16(qa, wa), 14), planar);
      const __m256i mb = _mm256_permutevar8x32_epi32(_mm256_srai_epi32(_mm256_madd_epi16(qb, wb), 14), planar);
      // 0x20 joins the low halves of ma and mb (left for frames 0 to 7); 0x31 joins the high
      // halves (right).
      const __m256i lv = _mm256_permute2x128_si256(ma, mb, 0x20);
      const __m256i rv = _mm256_permute2x128_si256(ma, mb, 0x31);
      const __m256i l = _mm256_srai_epi32(_mm256_mullo_epi32(lv, gl), 8);
      const __m256i r = _mm256_srai_epi32(_mm256_mullo_epi32(rv, gr), 8);
      __m256i* pl = reinterpret_cast<__m256i*>(left + n);
      __m256i* pr = reinterpret_cast<__m256i*>(right + n);
      _mm256_storeu_si256(pl, _mm256_add_epi32(_mm256_loadu_si256(pl), l));
      _mm256_storeu_si256(pr, _mm256_add_epi32(_mm256_loadu_si256(pr), r));
      F = _mm256_add_epi32(F, br);
      P = _mm256_add_epi32(P, bq);
      const __m256i wrap = _mm256_cmpgt_epi32(F, rateLess);
      F = _mm256_sub_epi32(F, _mm256_and_si256(wrap, rate));
      P = _mm256_sub_epi32(P, wrap);
    }
  }
  // Lane 0 already holds the state of the next output frame after the last block.
  v->pos = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(P)));
  v->frac = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(F)));
  return n;
}

void MixAvx2(MixVoice* v, int32_t* left, int32_t* right, uint32_t frames, uint32_t outputRate) {
  // Voices the vector code cannot take are mixed entirely by MixScalar, with no alternation.
  const bool passThrough = v->stepInt == 1 && v->stepFrac == 0;
  if (!passThrough && !VectorFits(v, outputRate)) {
    MixScalar(v, left, right, frames, outputRate);
    return;
  }
  uint32_t done = 0;
  // Alternates vector blocks with up to eight scalar frames. The scalar steps get past a loop's
  // wrap or the end of the data, and may clear playing, which ends the loop.
  while (done < frames && v->playing) {
    done += MixAvx2Blocks(v, left + done, right + done, frames - done, outputRate);
    if (done >= frames) break;
    // Near the end of the data (or the last few frames): the scalar path takes a few frames.
    const uint32_t step = std::min<uint32_t>(8, frames - done);
    MixScalar(v, left + done, right + done, step, outputRate);
    done += step;
  }
}

__attribute__((target("avx2"))) uint32_t ResolveAvx2(const int32_t* left, const int32_t* right, int16_t* out,
                                                     uint32_t frames) {
  uint32_t n = 0;
  for (; n + 8 <= frames; n += 8) {
    const __m256i l = _mm256_srai_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(left + n)), 8);
    const __m256i r = _mm256_srai_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(right + n)), 8);
    // Unpacking works within 128-bit halves: lo is [l0 r0 l1 r1 | l4 r4 l5 r5] and hi is [l2 r2 l3
    // r3 | l6 r6 l7 r7]. packs_epi32 per half then gives l0 r0 ... l3 r3 | l4 r4 ... l7 r7, the
    // interleaved order, saturated to int16.
    const __m256i lo = _mm256_unpacklo_epi32(l, r);
    const __m256i hi = _mm256_unpackhi_epi32(l, r);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * n), _mm256_packs_epi32(lo, hi));
  }
  // Fewer than eight leftover frames are left for the scalar loop in ResolveMix.
  return n;
}

// Clips the mixed sum of several voices at the 16-bit limits instead of letting it wrap.
int16_t Saturate(int32_t value) { return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX)); }

}  // namespace

// Overrides the stored level at any time, including after the environment has been read.
void ForceSoundMixLevel(SoundMixLevel level) { g_forcedLevel.store(static_cast<int>(level)); }

SoundMixLevel SoundMixLevelInUse() {
  int level = g_forcedLevel.load();
  if (level < 0) {
    level = static_cast<int>(LevelFromEnvironment());
    int expected = -1;
    // If another thread or ForceSoundMixLevel stored a level first, that stored level wins and the
    // environment value is dropped.
    if (!g_forcedLevel.compare_exchange_strong(expected, level)) level = expected;
  }
  return Resolve(static_cast<SoundMixLevel>(level));
}

// Scalar and Auto are always available; Avx2 only when the processor runs it.
bool SoundMixLevelAvailable(SoundMixLevel level) { return level != SoundMixLevel::Avx2 || CpuHasAvx2(); }

int32_t SoundGainFromHundredths(int32_t hundredths) {
  if (hundredths <= kSoundVolumeMin) return 0;
  if (hundredths >= 0) return 65536;
  // Gain is 16.16 fixed point of 10^(dB/20), and hundredths / 2000 is dB / 20. For -600 (-6 dB):
  // 65536 * 0.5012 = 32846, about half amplitude.
  return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, hundredths / 2000.0)));
}

void MixVoiceInto(MixVoice* voice, int32_t* left, int32_t* right, uint32_t frames, uint32_t outputRate,
                  SoundMixLevel level) {
  // An empty or stopped voice, or a zero rate, adds nothing and leaves the voice unchanged.
  if (!voice->playing || voice->data == nullptr || voice->frames == 0 || outputRate == 0) return;
  // A position at or past the end is wrapped for a looping voice; a one-shot voice is stopped.
  // Either way the mixers start inside the data.
  if (voice->pos >= voice->frames) {
    if (!voice->looping) {
      voice->playing = false;
      return;
    }
    voice->pos %= voice->frames;
  }
  // The mixers assume frac < outputRate. A fraction carried over from a higher rate restarts at 0.
  if (voice->frac >= outputRate) voice->frac = 0;
  // Resolving again here means a forced or Auto level still runs only on code the processor
  // supports.
  if (Resolve(level) == SoundMixLevel::Avx2)
    MixAvx2(voice, left, right, frames, outputRate);
  else
    MixScalar(voice, left, right, frames, outputRate);
}

void ResolveMix(const int32_t* left, const int32_t* right, int16_t* out, uint32_t frames, SoundMixLevel level) {
  uint32_t n = 0;
  if (Resolve(level) == SoundMixLevel::Avx2) n = ResolveAvx2(left, right, out, frames);
  // The scalar loop finishes whatever ResolveAvx2 did not cover, or every frame on the scalar
  // level. The >> 8 undoes the gain scaling.
  for (; n < frames; ++n) {
    out[2 * n] = Saturate(left[n] >> 8);
    out[2 * n + 1] = Saturate(right[n] >> 8);
  }
}

// One secondary buffer. Its settings are guarded by the device's lock; its bytes belong to whoever locked
// them (the caller writes only the part that is not being played).
class SoftwareSoundBuffer : public SoundBuffer {
 public:
  // Takes ownership of data, which must hold format.bytes bytes. Stereo 8820 bytes gives 2205
  // frames.
  SoftwareSoundBuffer(SoftwareSoundDevice* device, const SoundBufferFormat& format, int16_t* data)
      : device_(device),
        data_(data),
        bytes_(format.bytes),
        channels_(format.channels),
        frames_(format.bytes / static_cast<uint32_t>(2 * format.channels)),
        formatRate_(static_cast<uint32_t>(format.rate)),
        frequency_(static_cast<uint32_t>(format.rate)) {
    // Derives the starting gains from volume 0 and pan 0, which is full level on both sides.
    UpdateGains();
  }
  ~SoftwareSoundBuffer() { delete[] data_; }

  Result Lock(uint8_t** data, uint32_t* bytes) override {
    if (data == nullptr || bytes == nullptr) return win32::DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(device_->mutex_);
    // Only one Lock may be open at a time; a second one fails until Unlock.
    if (locked_) return win32::DSERR_INVALIDCALL;
    locked_ = true;
    *data = reinterpret_cast<uint8_t*>(data_);
    *bytes = bytes_;
    return win32::S_OK;
  }

  Result Unlock(uint8_t* data, uint32_t bytes) override {
    std::lock_guard<std::mutex> lock(device_->mutex_);
    if (!locked_) return win32::DSERR_INVALIDCALL;
    // Unlock must get back the pointer Lock handed out, and a size no larger than the buffer.
    if (data != reinterpret_cast<uint8_t*>(data_) || bytes > bytes_) return win32::DSERR_INVALIDPARAM;
    locked_ = false;
    return win32::S_OK;
  }

  Result Play(bool looping) override {
    std::lock_guard<std::mutex> lock(device_->mutex_);
    looping_ = looping;
    // A one-shot buffer that played to its end has pos_ parked at frames_, so Play restarts it
    // from the first frame.
    if (pos_ >= frames_) pos_ = 0;
    playing_ = true;
    return win32::S_OK;
  }

  Result Stop() override {
    std::lock_guard<std::mutex> lock(device_->mutex_);
    playing_ = false;
    return win32::S_OK;
  }

  Result GetCurrentPosition(uint32_t* play, uint32_t* write) override {
    std::lock_guard<std::mutex> lock(device_->mutex_);
    const uint32_t block = static_cast<uint32_t>(2 * channels_);
    // The parked end position reports as offset 0, matching where Play would restart.
    const uint32_t pos = pos_ >= frames_ ? 0 : pos_;
    uint32_t ahead = 0;
    if (playing_ && device_->outputRate_ > 0) {
      const uint64_t rate = static_cast<uint64_t>(device_->outputRate_);
      // Output frames still queued at the device are converted to this buffer's frames, rounded
      // up, plus one. For writeLead 1024, 22050 Hz and output 44100 Hz: 512 + 1 = 513 frames, 2052
      // bytes for stereo.
      ahead = static_cast<uint32_t>((static_cast<uint64_t>(device_->writeLead_) * frequency_ + rate - 1) / rate) + 1;
      // Keeps the write cursor from lapping the play cursor in a short buffer. A stopped buffer
      // has ahead 0, so write equals play.
      ahead = std::min(ahead, frames_ - 1);
    }
    if (play != nullptr) *play = pos * block;
    if (write != nullptr) *write = ((pos + ahead) % frames_) * block;
    return win32::S_OK;
  }

  Result SetCurrentPosition(uint32_t offset) override {
    std::lock_guard<std::mutex> lock(device_->mutex_);
    if (offset >= bytes_) return win32::DSERR_INVALIDPARAM;
    // Rounds down to a frame boundary. The fraction restarts, so playback begins exactly on that
    // frame.
    pos_ = offset / static_cast<uint32_t>(2 * channels_);
    frac_ = 0;
    return win32::S_OK;
  }

  Result SetVolume(int32_t volume) override {
    if (volume < kSoundVolumeMin || volume > kSoundVolumeMax) return win32::DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(device_->mutex_);
    volume_ = volume;
    UpdateGains();
    return win32::S_OK;
  }

  Result GetVolume(int32_t* volume) override {
    if (volume == nullptr) return win32::DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(device_->mutex_);
    *volume = volume_;
    return win32::S_OK;
  }

  Result SetPan(int32_t pan) override {
    if (pan < kSoundPanLeft || pan > kSoundPanRight) return win32::DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(device_->mutex_);
    pan_ = pan;
    UpdateGains();
    return win32::S_OK;
  }

  Result GetPan(int32_t* pan) override {
    if (pan == nullptr) return win32::DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(device_->mutex_);
    *pan = pan_;
    return win32::S_OK;
  }

  Result SetFrequency(uint32_t hz) override {
    // Zero selects the rate given at creation.
    if (hz == 0) hz = formatRate_;  // the format's own rate
    if (hz < kSoundFrequencyMin || hz > kSoundFrequencyMax) return win32::DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(device_->mutex_);
    frequency_ = hz;
    return win32::S_OK;
  }

  Result GetFrequency(uint32_t* hz) override {
    if (hz == nullptr) return win32::DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(device_->mutex_);
    *hz = frequency_;
    return win32::S_OK;
  }

  Result GetStatus(uint32_t* status) override {
    if (status == nullptr) return win32::DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(device_->mutex_);
    *status = (playing_ ? kSoundPlaying : 0u) | (playing_ && looping_ ? kSoundLooping : 0u);
    return win32::S_OK;
  }

  Result Restore() override { return win32::S_OK; }  // a software buffer is never lost

  // Mixes frames of output into the sums; called by Render under the device lock.
  void MixInto(int32_t* left, int32_t* right, uint32_t frames, uint32_t outputRate, SoundMixLevel level) {
    // Copies the buffer's state into a MixVoice, mixes it, then writes back position, fraction and
    // playing. A one-shot end becomes visible in GetStatus this way.
    if (!playing_) return;
    MixVoice voice;
    voice.data = data_;
    voice.frames = frames_;
    voice.channels = channels_;
    voice.pos = pos_;
    voice.frac = frac_;
    // 48000 Hz into 44100 Hz gives stepInt 1 and stepFrac 3900.
    voice.stepInt = frequency_ / outputRate;
    voice.stepFrac = frequency_ % outputRate;
    voice.gainLeft = gainLeft_;
    voice.gainRight = gainRight_;
    voice.looping = looping_;
    voice.playing = true;
    MixVoiceInto(&voice, left, right, frames, outputRate, level);
    pos_ = voice.pos;
    frac_ = voice.frac;
    playing_ = voice.playing;
  }

  void ResetFraction() { frac_ = 0; }

 private:
  void UpdateGains() {
    // Pan takes its amount off the opposite side: positive pan attenuates the left.
    gainLeft_ = SoundGainFromHundredths(volume_ - std::max(0, pan_));
    // For volume -1000 and pan +500, the left gets -1500 and the right -1000 hundredths; the side
    // the pan points to keeps the plain volume.
    gainRight_ = SoundGainFromHundredths(volume_ - std::max(0, -pan_));
  }

  SoftwareSoundDevice* device_;
  int16_t* data_;
  uint32_t bytes_;
  int32_t channels_;
  uint32_t frames_;
  uint32_t formatRate_;
  uint32_t frequency_;
  int32_t volume_ = 0;
  int32_t pan_ = 0;
  int32_t gainLeft_ = 65536;
  int32_t gainRight_ = 65536;
  // Frame index into data_. The next field, frac_, counts fractions of a frame in 1/outputRate
  // steps, so it only has meaning for the current output rate.
  uint32_t pos_ = 0;
  uint32_t frac_ = 0;
  bool playing_ = false;
  bool looping_ = false;
  // Set between Lock and Unlock. Mixing reads the data regardless of it.
  bool locked_ = false;
};

// Room for the largest allowed number of buffers.
SoftwareSoundDevice::SoftwareSoundDevice() { buffers_.reserve(kSoundMaxBuffers); }

SoftwareSoundDevice::~SoftwareSoundDevice() = default;

Result SoftwareSoundDevice::Open() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_) return win32::DSERR_ALLOCATED;
  }
  // The backend's device open runs without the lock held, so open_ only becomes true once it has
  // succeeded.
  const Result result = OpenOutputDevice();
  if (win32::Failed(result)) return result;
  std::lock_guard<std::mutex> lock(mutex_);
  open_ = true;
  priority_ = false;
  return win32::S_OK;
}

Result SoftwareSoundDevice::SetCooperativeLevel() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return win32::DSERR_INVALIDCALL;
  priority_ = true;
  return win32::S_OK;
}

Result SoftwareSoundDevice::SetOutputFormat(int32_t rate) {
  bool restart = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) return win32::DSERR_INVALIDCALL;
    if (!priority_) return win32::DSERR_PRIOLEVELNEEDED;
    if (rate < kSoundOutputRateMin || rate > kSoundOutputRateMax) return win32::DSERR_BADFORMAT;
    if (output_ && rate == outputRate_) return win32::S_OK;
    restart = output_;
  }
  // StopOutput may wait for a running Render, which takes mutex_, so it must run with the lock
  // released.
  if (restart) StopOutput();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    output_ = false;
    outputRate_ = rate;
    // Fractions count steps of the old output rate and would be wrong at the new one.
    for (auto& buffer : buffers_) buffer->ResetFraction();
  }
  const Result result = StartOutput(rate);
  if (win32::Failed(result)) {
    std::lock_guard<std::mutex> lock(mutex_);
    // With outputRate_ 0 and output_ still false, Render writes silence until a later call
    // succeeds.
    outputRate_ = 0;
    return result;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  output_ = true;
  return win32::S_OK;
}

Result SoftwareSoundDevice::CreateBuffer(const SoundBufferFormat& format, SoundBuffer** buffer) {
  if (buffer == nullptr) return win32::DSERR_INVALIDPARAM;
  *buffer = nullptr;
  if (format.channels != 1 && format.channels != 2) return win32::DSERR_BADFORMAT;
  if (format.rate < static_cast<int32_t>(kSoundFrequencyMin) || format.rate > static_cast<int32_t>(kSoundFrequencyMax))
    return win32::DSERR_BADFORMAT;
  const uint32_t block = static_cast<uint32_t>(2 * format.channels);
  // At least 4 bytes means at least one stereo frame. Sizes must be whole frames, so frames_ is
  // never 0, and GetCurrentPosition's modulo and frames_ - 1 need that.
  if (format.bytes < 4 || format.bytes > kSoundMaxBufferBytes || format.bytes % block != 0)
    return win32::DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return win32::DSERR_INVALIDCALL;
  if (buffers_.size() >= static_cast<size_t>(kSoundMaxBuffers)) return win32::DSERR_OUTOFMEMORY;
  // The () zero-fills the samples, so a new buffer plays silence. nothrow turns an allocation
  // failure into DSERR_OUTOFMEMORY.
  int16_t* data = new (std::nothrow) int16_t[format.bytes / 2]();
  if (data == nullptr) return win32::DSERR_OUTOFMEMORY;
  buffers_.push_back(std::make_unique<SoftwareSoundBuffer>(this, format, data));
  *buffer = buffers_.back().get();
  return win32::S_OK;
}

void SoftwareSoundDevice::ReleaseBuffer(SoundBuffer* buffer) {
  if (buffer == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = buffers_.begin(); it != buffers_.end(); ++it) {
    if (it->get() == buffer) {
      // Erasing destroys the buffer and its samples, so the handle is dead after this. A pointer
      // this device did not create is ignored.
      buffers_.erase(it);
      return;
    }
  }
}

void SoftwareSoundDevice::Close() {
  bool stop = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) return;
    stop = output_;
  }
  // Output stops before the buffers go, so no Render can be mixing them when they are destroyed.
  if (stop) StopOutput();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    buffers_.clear();
    open_ = false;
    priority_ = false;
    output_ = false;
    outputRate_ = 0;
  }
  // The backend's device is closed last, after output has stopped and every buffer is gone.
  CloseOutputDevice();
}

void SoftwareSoundDevice::Render(int16_t* out, uint32_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Before SetOutputFormat succeeds, or after a failed one, the output gets silence instead of
  // stale bytes.
  if (!output_ || outputRate_ <= 0) {
    std::memset(out, 0, static_cast<size_t>(frames) * 4);
    return;
  }
  // Read once per call, so a forced level change takes effect at the next Render.
  const SoundMixLevel level = SoundMixLevelInUse();
  const uint32_t rate = static_cast<uint32_t>(outputRate_);
  while (frames > 0) {
    // Mixing runs in chunks of at most kChunkFrames frames through the left_ and right_ sums. Each
    // chunk starts from zero, gets every buffer added, and is then converted to interleaved 16-bit
    // output.
    const uint32_t n = std::min(frames, kChunkFrames);
    std::memset(left_, 0, n * sizeof(int32_t));
    std::memset(right_, 0, n * sizeof(int32_t));
    for (auto& buffer : buffers_) buffer->MixInto(left_, right_, n, rate, level);
    ResolveMix(left_, right_, out, n, level);
    out += 2 * n;
    frames -= n;
  }
}

int32_t SoftwareSoundDevice::OutputRate() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Reports 0 while no output runs, even if a rate was stored.
  return output_ ? outputRate_ : 0;
}

void SoftwareSoundDevice::SetWriteLead(uint32_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The lead is in output frames; GetCurrentPosition converts it to each buffer's rate to place
  // the write cursor.
  writeLead_ = frames;
}

}  // namespace kbz::platform
