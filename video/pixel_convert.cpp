// Pixel conversions: scalar forms, SSE2/SSSE3/AVX2 forms on x86, and the routines of the level in force.
#include "video/pixel_convert.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define KBZ_CONVERT_X86 1
#include <immintrin.h>
#else
#define KBZ_CONVERT_X86 0
#endif

namespace kbz {

namespace {

// ---- Scalar forms (the reference) ----

inline uint16_t To565(uint32_t p) {
  return static_cast<uint16_t>(((p >> 8) & 0xF800u) | ((p >> 5) & 0x07E0u) | ((p >> 3) & 0x001Fu));
}

void Row24Scalar(const uint32_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t p = s[i];
    d[0] = static_cast<uint8_t>(p);
    d[1] = static_cast<uint8_t>(p >> 8);
    d[2] = static_cast<uint8_t>(p >> 16);
    d += 3;
  }
}

void Row16Scalar(const uint32_t* s, uint8_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint16_t v = To565(s[i]);
    d[0] = static_cast<uint8_t>(v);
    d[1] = static_cast<uint8_t>(v >> 8);
    d += 2;
  }
}

bool SwapScalar(uint32_t* p, size_t n) {
  // Without branches: (alpha - 1) & 0xFF is below 254 exactly for the alphas from 1 to 254.
  uint32_t partial = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t v = p[i];
    partial |= static_cast<uint32_t>((((v >> 24) - 1) & 0xFFu) < 254u);
    p[i] = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
  }
  return partial == 0;
}

#if KBZ_CONVERT_X86

// ---- SSE2 ----

// 5-6-5 in the low half of each 32-bit lane, computed three bits higher and shifted down once: blue and red
// come from one multiply-add of their masked bytes (blue x 1 + red x 2048), green is masked and shifted.
// The result is sign-extended from 16 bits so that the signed pack keeps its bit pattern.
__attribute__((target("sse2"))) inline __m128i Pack565Sse2(__m128i p) {
  const __m128i rb = _mm_madd_epi16(_mm_and_si128(p, _mm_set1_epi32(0x00F800F8)), _mm_set1_epi32(0x08000001));
  const __m128i g = _mm_srli_epi32(_mm_and_si128(p, _mm_set1_epi32(0x0000FC00)), 2);
  const __m128i v = _mm_or_si128(rb, g);
  return _mm_srai_epi32(_mm_slli_epi32(v, 13), 16);
}

__attribute__((target("sse2"))) void Row16Sse2(const uint32_t* s, uint8_t* d, int32_t n) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * i), _mm_packs_epi32(Pack565Sse2(p0), Pack565Sse2(p1)));
  }
  Row16Scalar(s + i, d + 2 * i, n - i);
}

__attribute__((target("sse2"))) bool SwapSse2(uint32_t* p, size_t n) {
  const __m128i agMask = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
  const __m128i rbMask = _mm_set1_epi32(0x00FF00FF);
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  __m128i binary = _mm_set1_epi32(-1);
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(p + i);
    const __m128i v = _mm_loadu_si128(at);
    const __m128i a = _mm_and_si128(v, alphaMask);
    binary = _mm_and_si128(binary, _mm_or_si128(_mm_cmpeq_epi32(a, zero), _mm_cmpeq_epi32(a, alphaMask)));
    __m128i rb = _mm_and_si128(v, rbMask);
    rb = _mm_shufflehi_epi16(_mm_shufflelo_epi16(rb, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
    _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(v, agMask), rb));
  }
  const bool tail = SwapScalar(p + i, n - i);
  return tail && _mm_movemask_epi8(binary) == 0xFFFF;
}

// ---- SSSE3 ----

__attribute__((target("ssse3"))) void Row24Ssse3(const uint32_t* s, uint8_t* d, int32_t n) {
  // Four pixels' low three bytes into the first twelve bytes of a register.
  const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i* in = reinterpret_cast<const __m128i*>(s + i);
    const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(in), pack);
    const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), pack);
    const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), pack);
    const __m128i e = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), pack);
    __m128i* out = reinterpret_cast<__m128i*>(d + 3 * i);
    _mm_storeu_si128(out, _mm_or_si128(a, _mm_slli_si128(b, 12)));
    _mm_storeu_si128(out + 1, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
    _mm_storeu_si128(out + 2, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(e, 4)));
  }
  Row24Scalar(s + i, d + 3 * i, n - i);
}

__attribute__((target("ssse3"))) bool SwapSsse3(uint32_t* p, size_t n) {
  const __m128i swap = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  __m128i binary = _mm_set1_epi32(-1);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m128i* at = reinterpret_cast<__m128i*>(p + i);
    const __m128i v0 = _mm_loadu_si128(at);
    const __m128i v1 = _mm_loadu_si128(at + 1);
    const __m128i a0 = _mm_and_si128(v0, alphaMask);
    const __m128i a1 = _mm_and_si128(v1, alphaMask);
    binary = _mm_and_si128(binary, _mm_or_si128(_mm_cmpeq_epi32(a0, zero), _mm_cmpeq_epi32(a0, alphaMask)));
    binary = _mm_and_si128(binary, _mm_or_si128(_mm_cmpeq_epi32(a1, zero), _mm_cmpeq_epi32(a1, alphaMask)));
    _mm_storeu_si128(at, _mm_shuffle_epi8(v0, swap));
    _mm_storeu_si128(at + 1, _mm_shuffle_epi8(v1, swap));
  }
  const bool tail = SwapScalar(p + i, n - i);
  return tail && _mm_movemask_epi8(binary) == 0xFFFF;
}

// ---- AVX2 ----

// As Pack565Sse2; the unsigned pack of AVX2 needs no sign extension.
__attribute__((target("avx2"))) inline __m256i Pack565Avx2(__m256i p) {
  const __m256i rb =
      _mm256_madd_epi16(_mm256_and_si256(p, _mm256_set1_epi32(0x00F800F8)), _mm256_set1_epi32(0x08000001));
  const __m256i g = _mm256_srli_epi32(_mm256_and_si256(p, _mm256_set1_epi32(0x0000FC00)), 2);
  return _mm256_srli_epi32(_mm256_or_si256(rb, g), 3);
}

__attribute__((target("avx2"))) inline void Store16x16Avx2(const uint32_t* s, uint8_t* d) {
  const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
  const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 8));
  // The pack works per 128-bit lane; the permute puts the four quarters back in order.
  const __m256i packed = _mm256_packus_epi32(Pack565Avx2(p0), Pack565Avx2(p1));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_permute4x64_epi64(packed, 0xD8));
}

__attribute__((target("avx2"))) void Row16Avx2(const uint32_t* s, uint8_t* d, int32_t n) {
  int32_t i = 0;
  for (; i + 32 <= n; i += 32) {
    Store16x16Avx2(s + i, d + 2 * i);
    Store16x16Avx2(s + i + 16, d + 2 * i + 32);
  }
  for (; i + 16 <= n; i += 16) Store16x16Avx2(s + i, d + 2 * i);
  Row16Sse2(s + i, d + 2 * i, n - i);
}

__attribute__((target("avx2"))) void Row24Avx2(const uint32_t* s, uint8_t* d, int32_t n) {
  // Per 128-bit lane: four pixels' low three bytes into the lane's first twelve bytes.
  const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                        0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  // Moves the 24 useful bytes (lane 0 bytes 0-11, lane 1 bytes 0-11) together as dwords 0-2 and 4-6 -> 0-5.
  const __m256i gather = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  int32_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i* in = reinterpret_cast<const __m256i*>(s + i);
    uint8_t* out = d + 3 * i;
    for (int k = 0; k < 4; ++k) {
      const __m256i v = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(_mm256_loadu_si256(in + k), pack), gather);
      // 24 bytes: the low 16 and the next 8.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 24 * k), _mm256_castsi256_si128(v));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 24 * k + 16), _mm256_extracti128_si256(v, 1));
    }
  }
  Row24Ssse3(s + i, d + 3 * i, n - i);
}

#endif  // KBZ_CONVERT_X86

using RowFn = void (*)(const uint32_t*, uint8_t*, int32_t);
using SwapFn = bool (*)(uint32_t*, size_t);

using platform::CpuLevel;

// The levels with routines of their own in this build, highest first.
#if KBZ_CONVERT_X86
constexpr CpuLevel kRoutineLevels[] = {CpuLevel::Avx2, CpuLevel::Ssse3, CpuLevel::Sse2, CpuLevel::Scalar};
#else
constexpr CpuLevel kRoutineLevels[] = {CpuLevel::Scalar};
#endif

// The highest level with routines of its own at or below the processor level.
CpuLevel RoutineLevelFor(CpuLevel cpu) {
  for (CpuLevel level : kRoutineLevels) {
    if (level <= cpu) return level;
  }
  return CpuLevel::Scalar;
}

struct Routines {
  RowFn row24 = Row24Scalar;
  RowFn row16 = Row16Scalar;
  SwapFn swap = SwapScalar;
  CpuLevel level = CpuLevel::Scalar;
};

Routines Pick(CpuLevel cpu) {
  Routines r;
  r.level = RoutineLevelFor(cpu);
#if KBZ_CONVERT_X86
  if (r.level >= CpuLevel::Sse2) {
    r.row16 = Row16Sse2;
    r.swap = SwapSse2;
  }
  if (r.level >= CpuLevel::Ssse3) {
    r.row24 = Row24Ssse3;
    r.swap = SwapSsse3;
  }
  if (r.level >= CpuLevel::Avx2) {
    r.row24 = Row24Avx2;
    r.row16 = Row16Avx2;
  }
#endif
  return r;
}

Routines& Current();

void PickAgain(CpuLevel cpu) { Current() = Pick(cpu); }

// Chosen once; chosen again only when a test forces a level.
Routines& Current() {
  static Routines routines = [] {
    platform::AddCpuLevelListener(PickAgain);
    return Pick(platform::CpuLevelInUse());
  }();
  return routines;
}

}  // namespace

CpuLevel DetectedConvertLevel() { return RoutineLevelFor(platform::DetectedCpuLevel()); }

CpuLevel CurrentConvertLevel() { return Current().level; }

void ConvertRow32(const uint32_t* source, uint8_t* destination, int32_t count) {
  if (count > 0) std::memcpy(destination, source, static_cast<size_t>(count) * 4);
}

void ConvertRow24(const uint32_t* source, uint8_t* destination, int32_t count) {
  if (count > 0) Current().row24(source, destination, count);
}

void ConvertRow16(const uint32_t* source, uint8_t* destination, int32_t count) {
  if (count > 0) Current().row16(source, destination, count);
}

bool ConvertFrame(int32_t depth, const uint32_t* source, int32_t width, int32_t height, uint8_t* destination,
                  int32_t pitch) {
  RowFn row = nullptr;
  switch (depth) {
    case 32:
      row = ConvertRow32;
      break;
    case 24:
      row = ConvertRow24;
      break;
    case 16:
      row = ConvertRow16;
      break;
    default:
      return false;
  }
  if (source == nullptr || destination == nullptr || width <= 0 || height <= 0) return true;
  if (depth == 32 && static_cast<int64_t>(pitch) == int64_t{width} * 4) {
    // Rows without padding: the whole frame is one block.
    std::memcpy(destination, source, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    return true;
  }
  for (int32_t y = 0; y < height; ++y)
    row(source + static_cast<size_t>(y) * static_cast<size_t>(width),
        destination + static_cast<ptrdiff_t>(y) * static_cast<ptrdiff_t>(pitch), width);
  return true;
}

bool SwapRedBlue(uint32_t* pixels, size_t count) {
  if (pixels == nullptr || count == 0) return true;
  return Current().swap(pixels, count);
}

}  // namespace kbz
