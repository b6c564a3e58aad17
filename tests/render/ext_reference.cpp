// The tinted and transformed drawing rules, pixel by pixel and in the plainest arithmetic: 128-bit sums for the
// sampling positions, the blend formulas spelt out per channel, every target pixel visited in order.
#include "ext_reference.h"

#include <cfenv>
#include <cmath>

#include "render/blitters.h"
#include "render/draw_state.h"
#include "render/sine_table.h"

namespace kbz::test {

namespace {

// A signed 128-bit number as two 64-bit halves (two's complement), enough for a sum of two int64 products.
struct Wide {
  // The upper half carries the sign: a negative value has its top bit set, which ShiftSaturated
  // relies on when it shifts the half arithmetically.
  uint64_t high;
  uint64_t low;
};

// Two's complement negation: invert both halves and add one to the low half. The carry reaches the
// high half only when the low half wraps to zero, which happens only when the low half was 0 to
// begin with.
Wide Negate(Wide w) {
  Wide r{~w.high, ~w.low + 1};
  if (r.low == 0) ++r.high;
  return r;
}

// Multiplies the magnitudes as unsigned numbers and negates the 128-bit result when exactly one
// operand is negative. Taking 0 minus the unsigned cast gives the magnitude of INT64_MIN (2^63)
// without signed overflow.
Wide Multiply(int64_t a, int64_t b) {
  const bool negative = (a < 0) != (b < 0);
  const uint64_t x = a < 0 ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
  const uint64_t y = b < 0 ? 0 - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
  // Splitting each magnitude into 32-bit halves keeps every partial product within 64 bits.
  const uint64_t x0 = x & 0xFFFFFFFFu, x1 = x >> 32, y0 = y & 0xFFFFFFFFu, y1 = y >> 32;
  const uint64_t p00 = x0 * y0, p01 = x0 * y1, p10 = x1 * y0, p11 = x1 * y1;
  // Each of the three terms is below 2^32, so their sum cannot overflow. Its bits from 32 up are
  // the carry into the high word.
  const uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  // Trace x = y = 2^32: only x1 and y1 are 1, so p11 = 1 and every other product is 0. The result
  // is high 1, low 0, which is 2^64.
  Wide r{p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFFu)};
  return negative ? Negate(r) : r;
}

// Unsigned addition wraps exactly when the low result is smaller than an operand, and that case is
// the carry into the high half.
Wide Add(Wide a, Wide b) {
  Wide r{a.high + b.high, a.low + b.low};
  if (r.low < a.low) ++r.high;
  return r;
}

// floor(value / 65536), saturated to +-2^62.
int64_t ShiftSaturated(Wide w) {
  // Bits 16 to 79 of the 128-bit value, which are the low 64 bits of the shifted result.
  const uint64_t low = (w.low >> 16) | (w.high << 48);
  const int64_t high = static_cast<int64_t>(w.high) >> 16;  // arithmetic
  const int64_t limit = int64_t{1} << 62;
  // The result fits as a non-negative value when nothing lies above bit 63 and it is below 2^62.
  if (high == 0 && low < static_cast<uint64_t>(limit)) return static_cast<int64_t>(low);
  // The negative case: the sign extension is all ones and the low word, read as signed, is at
  // least -2^62. Example: the value -1 gives low all ones and high -1, so the result is -1, which
  // is floor(-1/65536).
  if (high == -1 && low >= 0 - static_cast<uint64_t>(limit)) return static_cast<int64_t>(low);
  return high < 0 ? -limit : limit;
}

// Nearest integer, halves to even.
double RoundEven(double x) {
  // Sets round-to-nearest-even for nearbyint and restores the caller's mode afterwards. So 2.5
  // gives 2 and 3.5 gives 4, whatever mode was active before.
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(x);
  std::fesetround(saved);
  return r;
}

uint32_t Channel(uint32_t p, int shift) { return (p >> shift) & 0xFFu; }

enum class Routine { kNothing, kBlackBox, kCopy, kAdd, kAddAlpha, kAlpha, kAlphaTest };

// Identifies the installed blitter by comparing function pointers. Any routine not listed,
// BlitNothing included, becomes kNothing and draws nothing.
Routine CurrentRoutine() {
  const BlitRoutine r = CurrentDrawState().currentBlit;
  if (r == BlitBlackBox) return Routine::kBlackBox;
  if (r == BlitCopy) return Routine::kCopy;
  if (r == BlitAdd) return Routine::kAdd;
  if (r == BlitAddAlpha) return Routine::kAddAlpha;
  if (r == BlitAlpha) return Routine::kAlpha;
  if (r == BlitAlphaTest) return Routine::kAlphaTest;
  return Routine::kNothing;
}

// The blend routine's decisions for one call: a' and what its alpha tests say.
struct Blend {
  Routine routine;
  uint32_t alpha;  // a'
  bool clear;      // the routine's "global alpha 0 or less" (nothing drawn)
  bool full;       // its "global alpha 1.0 or more"
  bool hasAlpha, binary;
};

Blend BlendFor(const Bitmap* source, uint32_t tint) {
  const float global = CurrentDrawState().globalAlpha;
  // Global alpha 0.5 gives 127.5, which truncates to 127, so a' can only reach 255 at a global
  // alpha of exactly 1.0.
  const uint32_t a = static_cast<uint32_t>(static_cast<double>(global) * 255.0);  // 0..1: truncation
  const uint32_t tintAlpha = tint >> 24;
  Blend b{};
  b.routine = CurrentRoutine();
  // Scales a by (tintAlpha + 1) / 256. A tint alpha of 255 keeps a unchanged (255 x 256 >> 8 =
  // 255). A global byte of 127 with tint alpha 128 gives 127 x 129 >> 8 = 63.
  b.alpha = (a * (tintAlpha + 1)) >> 8;
  // NaN fails the > 0 test, so a NaN global alpha also counts as clear. With an opaque tint, a' of
  // 0 is not treated as clear, and the blend formulas then run with a weight of 0.
  b.clear = !(global > 0.0f) || (tintAlpha != 255 && b.alpha == 0);
  // Needs both a global byte of 255 and a tint alpha of 255: a tint alpha of 254 gives 255 x 255
  // >> 8 = 254.
  b.full = b.alpha == 255;
  b.hasAlpha = source->hasAlpha != 0;
  b.binary = source->alphaIsBinary != 0;
  return b;
}

// Each colour channel is scaled by (tint channel + 1) / 256, so a tint channel of 255 leaves the
// source channel as it is and 0 turns it to 0. The source alpha passes through untouched, because
// the tint alpha acts only through a' in BlendFor.
uint32_t Tint(uint32_t s, uint32_t t) {
  const uint32_t r = (Channel(s, 16) * (Channel(t, 16) + 1)) >> 8;
  const uint32_t g = (Channel(s, 8) * (Channel(t, 8) + 1)) >> 8;
  const uint32_t b = (Channel(s, 0) * (Channel(t, 0) + 1)) >> 8;
  return (s & 0xFF000000u) | r << 16 | g << 8 | b;
}

// The routine on one (tinted) source pixel s over the target pixel d.
void Put(const Blend& b, uint32_t s, uint32_t* d) {
  // Saturating per-byte add over all four channels, alpha included.
  const auto addAll = [&] {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const uint32_t sum = Channel(s, shift) + Channel(*d, shift);
      out |= (sum > 255 ? 255 : sum) << shift;
    }
    *d = out;
  };
  // The per-pixel weight. With source alpha, the source alpha byte is scaled by a': alpha 255 with
  // a' 255 gives 254. Without source alpha, the weight is a' itself.
  const uint32_t k = b.hasAlpha ? (Channel(s, 24) * b.alpha) >> 8 : b.alpha;
  switch (b.routine) {
    case Routine::kNothing:
      return;
    case Routine::kBlackBox:
      // Writes opaque black only at full a'. At any lower a' the target is left as it is.
      if (b.full) *d = 0xFF000000u;
      return;
    case Routine::kCopy:
      *d = s;
      return;
    case Routine::kAdd:
      addAll();
      return;
    case Routine::kAddAlpha: {
      if (b.clear) return;
      if (b.full && !b.hasAlpha) {
        addAll();
        return;
      }
      // Keeps the target's alpha byte and adds only the weighted colour channels, each saturating
      // at 255.
      uint32_t out = *d & 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sum = Channel(*d, shift) + ((Channel(s, shift) * k) >> 8);
        out |= (sum > 255 ? 255 : sum) << shift;
      }
      *d = out;
      return;
    }
    case Routine::kAlpha: {
      if (b.clear) return;
      if (b.full && !b.hasAlpha) {
        *d = s;
        return;
      }
      // At full a', a binary-alpha source is copied where its alpha byte is non-zero and skipped
      // elsewhere.
      if (b.full && b.binary) {
        if (Channel(s, 24) != 0) *d = s;
        return;
      }
      uint32_t out = *d & 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        // The two weights always sum to 256. Example: k = 128, s = 200 and d = 100 give (25600 +
        // 12800) >> 8 = 150.
        out |= ((Channel(s, shift) * k + Channel(*d, shift) * (256 - k)) >> 8) << shift;
      }
      *d = out;
      return;
    }
    case Routine::kAlphaTest:
      if (b.clear) return;
      // A source alpha of exactly 128 fails the test, so only 129 and above are copied.
      if ((b.full && !b.hasAlpha) || Channel(s, 24) > 128) *d = s;
      return;
  }
}

Bitmap* Target() {
  Bitmap* t = CurrentDrawState().renderTarget;
  return t != nullptr && t->pixels != nullptr && t->width >= 1 && t->height >= 1 ? t : nullptr;
}

// Stores the source rectangle (the whole bitmap when src is null) and reports whether it lies
// inside the bitmap. An empty or reversed rectangle can pass this check, so callers must reject it
// themselves.
bool Part(const Bitmap* bitmap, const Rect* src, Rect* r) {
  if (bitmap == nullptr || bitmap->width <= 0 || bitmap->height <= 0) return false;
  *r = src != nullptr ? *src : Rect{0, 0, bitmap->width, bitmap->height};
  return r->left >= 0 && r->top >= 0 && r->right <= bitmap->width && r->bottom <= bitmap->height;
}

// A float in 16.16, or false when it is not finite or (for positions) outside +-2^31.
bool Fixed(float f, bool position, int64_t* out) {
  if (!std::isfinite(f)) return false;
  if (position && std::fabs(static_cast<double>(f)) >= 2147483648.0) return false;
  *out = static_cast<int64_t>(RoundEven(static_cast<double>(f) * 65536.0));
  return true;
}

// Does no bounds check: callers keep x and y inside the bitmap.
uint32_t At(const Bitmap* b, int64_t x, int64_t y) { return b->pixels[y * b->width + x]; }

}  // namespace

int64_t ReferenceShiftedSum(int64_t a, int64_t b, int64_t c, int64_t d) {
  return ShiftSaturated(Add(Multiply(a, b), Multiply(c, d)));
}

uint32_t ReferenceBinaryAngle(float degrees) {
  // fmod is exact, and whole turns change the 16.16 value by multiples of 360 x 65536 (an even number).
  const double turned = std::fmod(static_cast<double>(degrees), 360.0);
  const double angle16 = RoundEven(turned * 65536.0);
  // Dividing the 16.16 degrees by 360 gives units where 65536 is one full turn. Example: 90
  // degrees gives 5898240 / 360 = 16384.
  const double b = RoundEven(angle16 / 360.0);  // a tie is exactly n + 0.5 here
  const int64_t whole = static_cast<int64_t>(b);
  // Brings negative angles into 0..65535: -90 degrees gives -16384, which becomes 49152. A turn
  // rounding up to 65536 becomes 0.
  return static_cast<uint32_t>(((whole % 65536) + 65536) % 65536);
}

void ReferenceDrawBitmapTinted(Bitmap* bitmap, int32_t x, int32_t y, const Rect* src, uint32_t tint) {
  Rect r;
  if (!Part(bitmap, src, &r)) return;
  Bitmap* target = Target();
  if (target == nullptr) return;
  // DrawBitmapPart's steps 2 to 6.
  const int64_t tw = target->width, th = target->height;
  // The edges are computed in 64 bits, so x plus the source width cannot overflow.
  int64_t dl = x, dt = y, dr = int64_t{x} + r.right - r.left, db = int64_t{y} + r.bottom - r.top;
  if (dr < 0 || db < 0 || x >= tw || y >= th) return;
  int64_t sl = r.left, st = r.top, sr = r.right, sb = r.bottom;
  // Clipping on the left skips -x source columns. Example: x = -3 and r.left = 0 give sl = 3 and
  // dl = 0.
  if (x < 0) sl = r.left - int64_t{x}, dl = 0;
  if (y < 0) st = r.top - int64_t{y}, dt = 0;
  // Clipping on the right trims the source by the excess. Example: tw = 10, x = 8 and width 5 give
  // dr = 13, so sr drops by 3 and dr becomes 10.
  if (dr >= tw) sr = r.right - (dr - tw), dr = tw;
  if (db >= th) sb = r.bottom - (db - th), db = th;
  // Also rejects the reversed source rectangles that Part lets through.
  if (dr - dl <= 0 || db - dt <= 0 || sr - sl <= 0 || sb - st <= 0) return;
  const Blend b = BlendFor(bitmap, tint);
  // Only the black box draws without source pixels, and it reads every source pixel as 0.
  if (bitmap->pixels == nullptr && b.routine != Routine::kBlackBox) return;
  for (int64_t row = 0; row < db - dt; ++row) {
    for (int64_t col = 0; col < dr - dl; ++col) {
      uint32_t* d = &target->pixels[(dt + row) * tw + dl + col];
      const uint32_t s = bitmap->pixels != nullptr ? At(bitmap, sl + col, st + row) : 0;
      Put(b, Tint(s, tint), d);
    }
  }
}

void ReferenceDrawBitmapTransformed(Bitmap* bitmap, const Rect* src, const KbzTransform* t) {
  Rect r;
  // The size field must cover the whole KbzTransform.
  if (t == nullptr || t->size < static_cast<int32_t>(sizeof(KbzTransform)) || !Part(bitmap, src, &r)) return;
  if (r.right <= r.left || r.bottom <= r.top) return;
  Bitmap* target = Target();
  if (target == nullptr) return;
  const Blend blend = BlendFor(bitmap, t->tint);
  if (bitmap->pixels == nullptr && blend.routine != Routine::kBlackBox) return;

  int64_t x16, y16, ox16, oy16, sx, sy;
  if (!Fixed(t->x, true, &x16) || !Fixed(t->y, true, &y16) || !Fixed(t->originX, true, &ox16) ||
      !Fixed(t->originY, true, &oy16) || !std::isfinite(t->angle) || !std::isfinite(t->scaleX) ||
      !std::isfinite(t->scaleY)) {
    return;
  }
  // Clamps the scales to [1/256, 256] before conversion. Because the clamped values are finite and
  // not positions, Fixed cannot fail here, so its result is not checked.
  const float low = 1.0f / 256.0f;
  Fixed(std::fmin(std::fmax(t->scaleX, low), 256.0f), false, &sx);
  Fixed(std::fmin(std::fmax(t->scaleY, low), 256.0f), false, &sy);
  const uint32_t angle = ReferenceBinaryAngle(t->angle);
  // Cosine is read as the sine a quarter turn (16384) further on, wrapping at 65536.
  const int64_t s = kSineTable[angle], c = kSineTable[(angle + 16384) % 65536];
  // The transpose of the rotation, with each row divided by its scale, maps a target offset back
  // into source space. The shift by 16 before the division keeps the quotient at the table's fixed
  // point, and integer division truncates toward zero.
  const int64_t m00 = (c << 16) / sx, m01 = (s << 16) / sx, m10 = (-s << 16) / sy, m11 = (c << 16) / sy;

  const int64_t w = r.right - r.left, h = r.bottom - r.top;
  const int64_t w16 = w << 16, h16 = h << 16;
  const auto pixel = [&](int64_t i, int64_t j) { return At(bitmap, r.left + i, r.top + j); };
  // Visits every target pixel, with no bounding box, and skips those whose position falls outside
  // the source rectangle.
  for (int64_t Y = 0; Y < target->height; ++Y) {
    for (int64_t X = 0; X < target->width; ++X) {
      // Samples at the pixel centre (32768 is 0.5 in 16.16), measured from the 16.16 destination
      // position.
      const int64_t ex = (X << 16) + 32768 - x16, ey = (Y << 16) + 32768 - y16;
      // Each product loses 16 fraction bits through an exact floor, and the origin then places the
      // result in source space.
      int64_t u = ReferenceShiftedSum(m00, ex, m01, ey) + ox16;
      int64_t v = ReferenceShiftedSum(m10, ex, m11, ey) + oy16;
      // Mirrors within the source rectangle: 0 and w16 - 1 swap places.
      if ((t->flags & KBZ_FLIP_X) != 0) u = w16 - 1 - u;
      if ((t->flags & KBZ_FLIP_Y) != 0) v = h16 - 1 - v;
      if (u < 0 || u >= w16 || v < 0 || v >= h16) continue;
      uint32_t sample = 0;
      if (bitmap->pixels == nullptr) {
        // The black box reads no source.
      } else if ((t->flags & KBZ_BILINEAR) == 0) {
        sample = pixel(u >> 16, v >> 16);
      } else {
        // Moving back by half a pixel makes the fractions measure the distance from texel centres.
        const int64_t uc = u - 32768, vc = v - 32768;
        // Bits 8 to 15 of the fraction form an 8-bit weight. The mask gives 0..255 even for
        // negative uc. Example: uc = -16384 gives -64 & 255 = 192.
        const uint32_t fx = static_cast<uint32_t>((uc >> 8) & 255), fy = static_cast<uint32_t>((vc >> 8) & 255);
        const auto clampTo = [](int64_t i, int64_t size) { return i < 0 ? 0 : (i > size - 1 ? size - 1 : i); };
        // Neighbours are clamped to the rectangle, so the border half-pixel repeats the edge
        // texel. With uc = -16384, both i0 and i1 become 0 and the result is that pixel.
        const int64_t i0 = clampTo(uc >> 16, w), i1 = clampTo((uc >> 16) + 1, w);
        const int64_t j0 = clampTo(vc >> 16, h), j1 = clampTo((vc >> 16) + 1, h);
        // Interpolates all four channels, alpha included: horizontally first, then vertically,
        // truncating at each step.
        for (int shift = 0; shift < 32; shift += 8) {
          const uint32_t top = (Channel(pixel(i0, j0), shift) * (256 - fx) + Channel(pixel(i1, j0), shift) * fx) >> 8;
          const uint32_t bottom =
              (Channel(pixel(i0, j1), shift) * (256 - fx) + Channel(pixel(i1, j1), shift) * fx) >> 8;
          sample |= ((top * (256 - fy) + bottom * fy) >> 8) << shift;
        }
      }
      // The sample is then tinted and blended exactly as the tinted draw treats a source pixel.
      Put(blend, Tint(sample, t->tint), &target->pixels[Y * target->width + X]);
    }
  }
}

}  // namespace kbz::test
