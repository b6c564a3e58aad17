// The mixing kernels on 256-bit AVX2 vectors, eight output frames at a time. This file is compiled for AVX2 and
// only reached after the processor has reported it; nothing with external linkage may be defined here but the
// table's accessor.
#include "platform/common/sound_mix_kernels.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace kbz::platform {

namespace {

// Interpolated values times a scaled gain, rounded to the nearest unit of the sums (ties to even).
inline __m256i Scale(__m256 value, __m256 gain) { return _mm256_cvtps_epi32(_mm256_mul_ps(value, gain)); }

// Mixes blocks of eight output frames, one per lane, and returns the frames mixed, always a
// multiple of 8; it returns 0 without changing the voice when fewer than eight frames are asked
// for or fewer than 24 frames of data lie past pos, leaving the rest, the loop wrap and the end to
// MixScalar.
uint32_t MixBlocks(MixVoice* v, int32_t* left, int32_t* right, uint32_t frames, uint32_t outputRate) {
  const uint32_t count = v->frames;
  // The loads below read at most frames p0 through p0 + 16 of a block (mono: sixteen samples
  // starting at p0 + 1), so the 24-frame margin keeps every read within the data.
  if (frames < 8 || v->pos + 24 > count) return 0;
  // kGainToSum is a power of two, so these scaled gains equal the scalar path's exactly.
  const __m256 gl = _mm256_set1_ps(v->gainLeft * kGainToSum);
  const __m256 gr = _mm256_set1_ps(v->gainRight * kGainToSum);
  uint32_t n = 0;

  if (v->stepInt == 1 && v->stepFrac == 0 && v->frac == 0) {
    // At the output rate with no fraction every weight is 0: the frames themselves.
    uint32_t pos = v->pos;
    if (v->channels == 1) {
      // The loop runs only while pos + 8 < count, so the last frame, whose neighbour the scalar
      // path chooses, is always left to MixScalar.
      for (; n + 8 <= frames && pos + 8 < count; n += 8, pos += 8) {
        const __m256i s = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v->data + pos)));
        const __m256 value = _mm256_cvtepi32_ps(_mm256_slli_epi32(s, 14));
        const __m256i l = Scale(value, gl);
        const __m256i r = Scale(value, gr);
        __m256i* pl = reinterpret_cast<__m256i*>(left + n);
        __m256i* pr = reinterpret_cast<__m256i*>(right + n);
        _mm256_storeu_si256(pl, _mm256_add_epi32(_mm256_loadu_si256(pl), l));
        _mm256_storeu_si256(pr, _mm256_add_epi32(_mm256_loadu_si256(pr), r));
      }
    } else {
      for (; n + 8 <= frames && pos + 8 < count; n += 8, pos += 8) {
        // Each 32-bit lane holds one frame, the left sample in its low half and the right in its
        // high half.
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v->data + 2 * pos));
        // Each side times 2^14, the interpolated value at weight 0.
        const __m256i sl = _mm256_srai_epi32(_mm256_slli_epi32(s, 16), 2);
        const __m256i sr = _mm256_slli_epi32(_mm256_srai_epi32(s, 16), 14);
        const __m256i l = Scale(_mm256_cvtepi32_ps(sl), gl);
        const __m256i r = Scale(_mm256_cvtepi32_ps(sr), gr);
        __m256i* pl = reinterpret_cast<__m256i*>(left + n);
        __m256i* pr = reinterpret_cast<__m256i*>(right + n);
        _mm256_storeu_si256(pl, _mm256_add_epi32(_mm256_loadu_si256(pl), l));
        _mm256_storeu_si256(pr, _mm256_add_epi32(_mm256_loadu_si256(pr), r));
      }
    }
    v->pos = pos;  // below count: the loop stops before the end
    return n;
  }

  // Resampling needs the rate in (16384, 65535] and a step of at most 13/8 frame, so eight lanes
  // span no more than the loaded data.
  if (!VectorFits(v, outputRate)) return 0;
  alignas(32) uint32_t lanePos[8];
  alignas(32) uint32_t laneFrac[8];
  // Lane k holds the position and fraction of output frame n + k.
  LaneStates(v, outputRate, lanePos, laneFrac);
  __m256i P = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanePos));
  __m256i F = _mm256_load_si256(reinterpret_cast<const __m256i*>(laneFrac));
  // The advance over eight frames in 1/outputRate units, split into whole frames and a remainder:
  // 32000 Hz at 48000 gives 256000, so bq is 5 and br 16000.
  const uint64_t block = (static_cast<uint64_t>(v->stepInt) * outputRate + v->stepFrac) * 8;
  const __m256i bq = _mm256_set1_epi32(static_cast<int32_t>(block / outputRate));
  const __m256i br = _mm256_set1_epi32(static_cast<int32_t>(block % outputRate));
  const __m256i rate = _mm256_set1_epi32(static_cast<int32_t>(outputRate));
  // There is only a greater-than compare, so F >= rate is tested as F > rate - 1; F and br are
  // each below the rate, so one subtraction always brings F back into range.
  const __m256i rateLess = _mm256_set1_epi32(static_cast<int32_t>(outputRate - 1));
  // With the rate above 16384 the factor 2^30/rate fits 16 bits, and with the rate below 65536 so
  // does F; _mm256_mulhi_epu16 of the low halves then gives (frac * factor) >> 16 as the scalar
  // path does, the zero high halves giving 0. At 44100 the factor is 24347, and frac 22050 gives w
  // 8191.
  const __m256i factor = _mm256_set1_epi32(static_cast<int32_t>(WeightFactor(outputRate)));
  const __m256i one = _mm256_set1_epi32(kWeightOne);

  if (v->channels == 1) {
    for (; n + 8 <= frames; n += 8) {
      // Every lane's position lies within 12 frames of lane 0's, so the two sixteen-sample loads
      // at p0 and p0 + 1 hold each lane's frame and its neighbour.
      const uint32_t p0 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(P)));
      if (p0 + 24 > count) break;
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v->data + p0));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v->data + p0 + 1));
      const __m256i rel = _mm256_sub_epi32(P, _mm256_set1_epi32(static_cast<int32_t>(p0)));
      const __m256i half = _mm256_srli_epi32(rel, 1);
      // Lane j of a holds samples p0 + 2j and p0 + 2j + 1, and of b p0 + 2j + 1 and p0 + 2j + 2;
      // an even rel is found in a at rel / 2, an odd one in b, and the blend chooses by rel's low
      // bit moved to the sign.
      const __m256i pa = _mm256_permutevar8x32_epi32(a, half);
      const __m256i pb = _mm256_permutevar8x32_epi32(b, half);
      const __m256i odd = _mm256_slli_epi32(rel, 31);
      const __m256i pair = _mm256_castps_si256(
          _mm256_blendv_ps(_mm256_castsi256_ps(pa), _mm256_castsi256_ps(pb), _mm256_castsi256_ps(odd)));
      const __m256i w = _mm256_mulhi_epu16(F, factor);
      // Each lane packs the weights (16384 - w, w) as two 16-bit halves, so the multiply-add gives
      // s0 * (16384 - w) + s1 * w, the scalar value to the bit; no lane here reaches the last
      // frame, so s1 is always read from the data.
      const __m256i wp = _mm256_or_si256(_mm256_sub_epi32(one, w), _mm256_slli_epi32(w, 16));
      const __m256 value = _mm256_cvtepi32_ps(_mm256_madd_epi16(pair, wp));
      const __m256i l = Scale(value, gl);
      const __m256i r = Scale(value, gr);
      __m256i* pl = reinterpret_cast<__m256i*>(left + n);
      __m256i* pr = reinterpret_cast<__m256i*>(right + n);
      _mm256_storeu_si256(pl, _mm256_add_epi32(_mm256_loadu_si256(pl), l));
      _mm256_storeu_si256(pr, _mm256_add_epi32(_mm256_loadu_si256(pr), r));
      F = _mm256_add_epi32(F, br);
      P = _mm256_add_epi32(P, bq);
      const __m256i wrap = _mm256_cmpgt_epi32(F, rateLess);
      F = _mm256_sub_epi32(F, _mm256_and_si256(wrap, rate));
      // A wrap lane is -1, so subtracting it carries one frame into the position.
      P = _mm256_sub_epi32(P, wrap);
    }
  } else {
    const int32_t* frames32 = reinterpret_cast<const int32_t*>(v->data);
    const __m256i lowPairs = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i highPairs = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    const __m256i nextFrame = _mm256_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1);
    const __m256i planar = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    // Within each frame pair (La Ra Lb Rb) to (La Lb Ra Rb).
    const __m256i sides = _mm256_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15, 0, 1, 4, 5, 2, 3, 6, 7,
                                           8, 9, 12, 13, 10, 11, 14, 15);
    for (; n + 8 <= frames; n += 8) {
      const uint32_t p0 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(P)));
      if (p0 + 24 > count) break;
      // Lanes 0-3 are indexed from p0 and lanes 4-7 from p4: four lanes with their neighbours lie
      // within seven frames of the group's first, so each group fits one eight-frame load.
      const uint32_t p4 = static_cast<uint32_t>(_mm256_extract_epi32(P, 4));
      const __m256i ca = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frames32 + p0));
      const __m256i cb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frames32 + p4));
      const __m256i base = _mm256_setr_epi32(
          static_cast<int32_t>(p0), static_cast<int32_t>(p0), static_cast<int32_t>(p0), static_cast<int32_t>(p0),
          static_cast<int32_t>(p4), static_cast<int32_t>(p4), static_cast<int32_t>(p4), static_cast<int32_t>(p4));
      const __m256i rel = _mm256_sub_epi32(P, base);
      // Indices (rel0, rel0 + 1, rel1, rel1 + 1, ...) put each lane's frame and its next frame
      // side by side.
      const __m256i ia = _mm256_add_epi32(_mm256_permutevar8x32_epi32(rel, lowPairs), nextFrame);
      const __m256i ib = _mm256_add_epi32(_mm256_permutevar8x32_epi32(rel, highPairs), nextFrame);
      const __m256i qa = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(ca, ia), sides);
      const __m256i qb = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(cb, ib), sides);
      const __m256i w = _mm256_mulhi_epu16(F, factor);
      const __m256i wp = _mm256_or_si256(_mm256_sub_epi32(one, w), _mm256_slli_epi32(w, 16));
      // Each lane's weight pair is repeated for its two sides.
      const __m256i wa = _mm256_permutevar8x32_epi32(wp, lowPairs);
      const __m256i wb = _mm256_permutevar8x32_epi32(wp, highPairs);
      // The multiply-add gives (L0 R0 L1 R1 L2 R2 L3 R3); planar reorders it to (L0 L1 L2 L3 R0 R1
      // R2 R3), and the two cross-half permutes join the groups into eight left and eight right
      // values.
      const __m256i ma = _mm256_permutevar8x32_epi32(_mm256_madd_epi16(qa, wa), planar);
      const __m256i mb = _mm256_permutevar8x32_epi32(_mm256_madd_epi16(qb, wb), planar);
      const __m256i lv = _mm256_permute2x128_si256(ma, mb, 0x20);
      const __m256i rv = _mm256_permute2x128_si256(ma, mb, 0x31);
      const __m256i l = Scale(_mm256_cvtepi32_ps(lv), gl);
      const __m256i r = Scale(_mm256_cvtepi32_ps(rv), gr);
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
  // After the last advance lane 0 holds the state of the first frame not mixed, which becomes the
  // voice's.
  v->pos = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(P)));
  v->frac = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(F)));
  return n;
}

// Rounds and shifts as ResolveScalar does, and the signed pack saturates to 16 bits as Saturate
// does; frames past the last whole block are left to the caller.
uint32_t Resolve(const int32_t* left, const int32_t* right, int16_t* out, uint32_t frames) {
  uint32_t n = 0;
  for (; n + 8 <= frames; n += 8) {
    const __m256i half = _mm256_set1_epi32(128);  // rounds to the nearest step
    const __m256i l =
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(left + n)), half), 8);
    const __m256i r =
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(right + n)), half), 8);
    // Unpacking and packing both work within 128-bit halves: the low half gets l0 r0 l1 r1 from lo
    // and l2 r2 l3 r3 from hi, the high half frames 4 to 7, so the store comes out interleaved in
    // order with no cross-half permute.
    const __m256i lo = _mm256_unpacklo_epi32(l, r);
    const __m256i hi = _mm256_unpackhi_epi32(l, r);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * n), _mm256_packs_epi32(lo, hi));
  }
  return n;
}

constexpr SoundMixKernels kAvx2Kernels = {MixBlocks, Resolve};

}  // namespace

const SoundMixKernels* Avx2SoundMixKernels() { return &kAvx2Kernels; }

}  // namespace kbz::platform

#else

namespace kbz::platform {
// Without AVX2 in the build the mixer sees null and stays on the scalar level.
const SoundMixKernels* Avx2SoundMixKernels() { return nullptr; }
}  // namespace kbz::platform

#endif
