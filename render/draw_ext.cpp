// Tinted and transformed drawing (kebzo/ext.h). Both run the current blend mode's plan (blend_plan.h) on pixels
// that were first tinted; the transformed draw fetches its pixels by integer rules that give the same bytes on
// every processor and vector level.
//
// Tinting, with the tint T = 0xAARRGGBB and a the global alpha as the blitters use it (0 to 255):
//   S'_c = (S_c x (T_c + 1)) >> 8 for red, green and blue; S'_a = S_a; a' = (a x (T_a + 1)) >> 8.
// The plan is made with the tint's alpha, so it runs on S' with a': its full-alpha cases apply when a' = 255
// and it draws nothing when the global alpha is 0 or less, or when the tint's alpha brought a' down to 0. (A
// tint alpha of 255 leaves a' = a and the plan the blit routines make, so 0xFFFFFFFF draws exactly what
// DrawBitmapPart draws, including the alpha-test rule's copies under a global alpha below 1/255.)
//
// The transform, all in integers once the floats are read:
// - Every float becomes 16.16 fixed point, rounded to nearest with halves to even. Positions and origins must
//   lie within the int32 range and every field must be finite, else nothing is drawn; scales are clamped to
//   1/256 .. 256 first (a negative or zero scale becomes 1/256).
// - The binary angle b = round_half_even(angle16 / 360) mod 65536 (65536 to the turn), with its sine s and
//   cosine c from the 16.16 table in sine_table.cpp.
// - The inverse matrix, truncating: m00 = (c << 16) / sx, m01 = (s << 16) / sx, m10 = (-s << 16) / sy,
//   m11 = (c << 16) / sy.
// - Target pixel (X, Y) samples at its centre: ex = (X << 16) + 32768 - x16, ey likewise;
//   u = ((m00 ex + m01 ey) >> 16) + originX16, v = ((m10 ex + m11 ey) >> 16) + originY16 (floor shifts).
//   FLIP_X makes u = (w << 16) - 1 - u, FLIP_Y the same for v. The pixel is drawn when 0 <= u < w << 16 and
//   0 <= v < h << 16, w and h being the source rectangle's size.
// - Nearest: the rectangle's pixel (u >> 16, v >> 16). Bilinear: uc = u - 32768, column i0 = uc >> 16 and its
//   right neighbour, fraction (uc >> 8) & 255, the same for v, taps clamped to the rectangle; per channel,
//   alpha included, two truncating passes with weights (256 - f, f), horizontal then vertical.
// - The sample is then tinted and blended as above.
//
// Speed: since ex grows by 65536 from one pixel to the next, u grows by exactly m00 (and v by m10), so each row's
// drawn pixels form one run found with a few integer divisions, and the loops inside it test nothing. Runs are
// fetched into a small buffer in chunks and handed to the blit kernels, which tint as they blend.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render/blend_plan.h"
#include "render/blit_kernels.h"
#include "render/blitters.h"
#include "render/draw_clip.h"
#include "render/draw_state.h"
#include "render/ext_fixed.h"
#include "render/ext_kernels.h"
#include "render/render.h"
#include "render/sine_table.h"

namespace kbz {

namespace {

constexpr int32_t kChunk = 256;  // pixels fetched and blended at a time

// The blend plan of the current blend mode for a source of these flags under this tint.
BlendPlan PlanFor(const Bitmap* source, uint32_t tint) {
  return PlanBlend(CurrentDrawState().blendRule, CurrentGlobalAlpha(), tint >> 24, AlphaOf(*source));
}

// True when the two bitmaps' pixel blocks share memory: the draw must then go pixel by pixel, each pixel read
// after the ones before it were written, as the blit routines do.
bool SharesMemory(const Bitmap* a, const Bitmap* b) {
  const auto begin = [](const Bitmap* bitmap) { return reinterpret_cast<uintptr_t>(bitmap->pixels); };
  const auto end = [&](const Bitmap* bitmap) {
    return begin(bitmap) + static_cast<uintptr_t>(bitmap->width) * static_cast<uintptr_t>(bitmap->height) * 4u;
  };
  return begin(a) < end(b) && begin(b) < end(a);
}

// The source rectangle (null: the whole bitmap) when DrawBitmapPart would accept it. A bitmap without pixels
// passes, as it does there: only the black box draws for it.
bool SourceRect(const Bitmap* bitmap, const Rect* src, Rect* rect) {
  if (bitmap == nullptr || bitmap->width <= 0 || bitmap->height <= 0) return false;
  *rect = src != nullptr ? *src : Rect{0, 0, bitmap->width, bitmap->height};
  return rect->left >= 0 && rect->top >= 0 && rect->right <= bitmap->width && rect->bottom <= bitmap->height &&
         rect->right > rect->left && rect->bottom > rect->top;
}

// --- fixed point ------------------------------------------------------------------------------------------------

constexpr double kCoordinateLimit = 2147483648.0;  // positions and origins must lie within +-2^31

// x rounded to the nearest integer, halves to even; |x| < 2^62.
int64_t RoundHalfEven(double x) {
  const int64_t whole = static_cast<int64_t>(x);       // toward zero
  const double rest = x - static_cast<double>(whole);  // exact
  if (rest > 0.5 || (rest == 0.5 && (whole & 1) != 0)) return whole + 1;
  if (rest < -0.5 || (rest == -0.5 && (whole & 1) != 0)) return whole - 1;
  return whole;
}

// f in 16.16; false when f is not finite or lies outside +-2^31.
bool ToFixed(float f, int64_t* out) {
  if (!std::isfinite(f) || !(f > -kCoordinateLimit && f < kCoordinateLimit)) return false;
  *out = RoundHalfEven(static_cast<double>(f) * 65536.0);  // the product is exact
  return true;
}

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

}  // namespace

// Below 2^24 degrees the 16.16 value is exact in 64 bits; above, the float is a whole number of degrees
// m x 2^e, reduced modulo 360 first (which changes the quotient by whole turns only).
uint32_t BinaryAngle(float angle) {
  int64_t angle16;
  if (angle > -16777216.0f && angle < 16777216.0f) {
    angle16 = RoundHalfEven(static_cast<double>(angle) * 65536.0);
  } else {
    uint32_t bits;
    std::memcpy(&bits, &angle, sizeof bits);
    const uint32_t mantissa = (bits & 0x7FFFFFu) | 0x800000u;
    const int exponent = static_cast<int>((bits >> 23) & 0xFFu) - 150;  // value = mantissa x 2^exponent, >= 1
    int64_t power = 1;
    for (int i = 0; i < exponent; ++i) power = power * 2 % 360;
    int64_t degrees = static_cast<int64_t>(mantissa % 360) * power % 360;
    if ((bits >> 31) != 0) degrees = -degrees;
    angle16 = degrees * 65536;
  }
  int64_t quotient = FloorDiv(angle16, 360);
  const int64_t twice = 2 * (angle16 - quotient * 360);
  if (twice > 360 || (twice == 360 && (quotient & 1) != 0)) ++quotient;
  return static_cast<uint32_t>(quotient) & 0xFFFFu;
}

namespace {

struct FixedTransform {
  int64_t x16, y16, originX16, originY16;
  int64_t m00, m01, m10, m11;
};

// The transform in integers; false when it draws nothing.
bool Fix(const KbzTransform& t, FixedTransform* f) {
  if (!ToFixed(t.x, &f->x16) || !ToFixed(t.y, &f->y16) || !ToFixed(t.originX, &f->originX16) ||
      !ToFixed(t.originY, &f->originY16) || !std::isfinite(t.angle) || !std::isfinite(t.scaleX) ||
      !std::isfinite(t.scaleY)) {
    return false;
  }
  const auto scale = [](float s) {
    const float clamped = s > 256.0f ? 256.0f : (s >= 1.0f / 256.0f ? s : 1.0f / 256.0f);
    return RoundHalfEven(static_cast<double>(clamped) * 65536.0);  // 256 to 2^24
  };
  const int64_t sx = scale(t.scaleX), sy = scale(t.scaleY);
  const uint32_t b = BinaryAngle(t.angle);
  const int64_t s = SineOfBinaryAngle(b), c = CosineOfBinaryAngle(b);
  f->m00 = c * 65536 / sx;
  f->m01 = s * 65536 / sx;
  f->m10 = -s * 65536 / sy;
  f->m11 = c * 65536 / sy;
  return true;
}

// ((ma x ex + mb x ey) >> 16) + origin without a 128-bit product: with ex = 65536 eh + el (0 <= el < 65536), and
// ey likewise, the first part is ma eh + mb fh exactly and only the low parts need the shift. |ma|, |mb| <= 2^24
// and |ex|, |ey| < 2^49, so no product exceeds 2^57.
int64_t Sample16(int64_t ma, int64_t mb, int64_t ex, int64_t ey, int64_t origin) {
  return ma * (ex >> 16) + mb * (ey >> 16) + ((ma * (ex & 0xFFFF) + mb * (ey & 0xFFFF)) >> 16) + origin;
}

// Narrows [first, last) to the k with 0 <= start + k x step < range; false when that leaves nothing.
bool Narrow(int64_t start, int64_t step, int64_t range, int64_t* first, int64_t* last) {
  if (step == 0) return start >= 0 && start < range && *first < *last;
  int64_t low, high;
  if (step > 0) {
    low = CeilDiv(-start, step);
    high = FloorDiv(range - 1 - start, step) + 1;
  } else {
    low = CeilDiv(start - (range - 1), -step);
    high = FloorDiv(start, -step) + 1;
  }
  if (low > *first) *first = low;
  if (high < *last) *last = high;
  return *first < *last;
}

// Rows and columns of the target that can hold drawn pixels, by the forward map of the rectangle's corners
// widened so that the floor shifts and the double arithmetic cannot leave a drawn pixel outside; the runs
// themselves are exact. False when nothing can be drawn.
bool Bounds(const FixedTransform& f, int64_t w16, int64_t h16, const Bitmap* target, Rect* box) {
  const double det =
      static_cast<double>(f.m00) * static_cast<double>(f.m11) - static_cast<double>(f.m01) * static_cast<double>(f.m10);
  *box = Rect{0, 0, target->width, target->height};
  if (!(det != 0.0)) return true;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int corner = 0; corner < 4; ++corner) {
    const double u = static_cast<double>((corner & 1) != 0 ? w16 + 2 : -2) - static_cast<double>(f.originX16);
    const double v = static_cast<double>((corner & 2) != 0 ? h16 + 2 : -2) - static_cast<double>(f.originY16);
    const double ex = 65536.0 * (static_cast<double>(f.m11) * u - static_cast<double>(f.m01) * v) / det;
    const double ey = 65536.0 * (static_cast<double>(f.m00) * v - static_cast<double>(f.m10) * u) / det;
    const double x = (ex + static_cast<double>(f.x16) - 32768.0) / 65536.0;
    const double y = (ey + static_cast<double>(f.y16) - 32768.0) / 65536.0;
    if (corner == 0 || x < minX) minX = x;
    if (corner == 0 || x > maxX) maxX = x;
    if (corner == 0 || y < minY) minY = y;
    if (corner == 0 || y > maxY) maxY = y;
  }
  const auto clip = [](double value, int32_t limit) {
    if (!(value > 0.0)) return int32_t{0};  // NaN too
    return value >= static_cast<double>(limit) ? limit : static_cast<int32_t>(value);
  };
  box->left = clip(minX - 2.0, target->width);
  box->right = clip(maxX + 3.0, target->width);
  box->top = clip(minY - 2.0, target->height);
  box->bottom = clip(maxY + 3.0, target->height);
  return box->left < box->right && box->top < box->bottom;
}

}  // namespace

void DrawBitmapTinted(Bitmap* bitmap, int32_t x, int32_t y, const Rect* src, uint32_t tint) {
  Rect part;
  if (!SourceRect(bitmap, src, &part)) return;
  if (tint == 0xFFFFFFFFu) {
    DrawBitmapPart(bitmap, x, y, part.left, part.top, part.right, part.bottom);
    return;
  }
  Bitmap* target = DrawTarget();
  Rect source, dest;
  if (target == nullptr ||
      !ClipBitmapPart(target, x, y, part.left, part.top, part.right, part.bottom, &source, &dest)) {
    return;
  }
  const BlendPlan plan = PlanFor(bitmap, tint);
  if (plan.op == BlendOp::kNothing || (bitmap->pixels == nullptr && plan.op != BlendOp::kBlack)) return;
  const ptrdiff_t srcStride = bitmap->width, dstStride = target->width;
  // (Without pixels only the black box draws, and it reads no source.)
  const BlitJob job{bitmap->pixels != nullptr ? bitmap->pixels + source.top * srcStride + source.left : nullptr,
                    srcStride,
                    target->pixels + dest.top * dstStride + dest.left,
                    dstStride,
                    dest.right - dest.left,
                    dest.bottom - dest.top};
  // A bitmap drawn into itself goes pixel by pixel, each pixel read after the ones before it were written, as
  // the blit routines do.
  const bool shared = SharesMemory(bitmap, target);
  RunPlanTinted(plan, shared ? ScalarKernels() : ActiveKernels(),
                shared ? ScalarTintedKernels() : ActiveTintedKernels(), tint, job);
}

// A transform smaller than KbzTransform (or none) draws nothing; a larger one is read only as far as this
// version knows it.
void DrawBitmapTransformed(Bitmap* bitmap, const Rect* src, const KbzTransform* transform) {
  Rect part;
  if (transform == nullptr || transform->size < static_cast<int32_t>(sizeof(KbzTransform)) ||
      !SourceRect(bitmap, src, &part)) {
    return;
  }
  Bitmap* target = DrawTarget();
  if (target == nullptr) return;
  const BlendPlan plan = PlanFor(bitmap, transform->tint);
  if (plan.op == BlendOp::kNothing || (bitmap->pixels == nullptr && plan.op != BlendOp::kBlack)) return;
  FixedTransform f;
  if (!Fix(*transform, &f)) return;
  const int32_t w = part.right - part.left, h = part.bottom - part.top;
  const int64_t w16 = int64_t{w} << 16, h16 = int64_t{h} << 16;
  Rect box;
  if (!Bounds(f, w16, h16, target, &box)) return;

  const bool flipX = (transform->flags & KBZ_FLIP_X) != 0, flipY = (transform->flags & KBZ_FLIP_Y) != 0;
  const bool bilinear = (transform->flags & KBZ_BILINEAR) != 0;
  const bool shared = SharesMemory(bitmap, target);
  const int32_t chunk = shared ? 1 : kChunk;
  const BlitKernels& kernels = ActiveKernels();
  const TintedKernels& tinted = ActiveTintedKernels();
  const ExtKernels& ext = ActiveExtKernels();

  SampleSpan span{};
  span.origin = bitmap->pixels != nullptr
                    ? bitmap->pixels + static_cast<ptrdiff_t>(part.top) * bitmap->width + part.left
                    : nullptr;  // only the black box draws then, reading no source
  span.stride = bitmap->width;
  span.width = w;
  span.height = h;
  // u and v (before the mirrors) at the box's left column, first row; they grow by m01 and m11 per row.
  const int64_t ex = (int64_t{box.left} << 16) + 32768 - f.x16;
  const int64_t ey = (int64_t{box.top} << 16) + 32768 - f.y16;
  int64_t rowU = Sample16(f.m00, f.m01, ex, ey, f.originX16);
  int64_t rowV = Sample16(f.m10, f.m11, ex, ey, f.originY16);
  const int64_t du = flipX ? -f.m00 : f.m00, dv = flipY ? -f.m10 : f.m10;
  uint32_t samples[kChunk];
  for (int32_t row = box.top; row < box.bottom; ++row, rowU += f.m01, rowV += f.m11) {
    const int64_t u0 = flipX ? w16 - 1 - rowU : rowU;
    const int64_t v0 = flipY ? h16 - 1 - rowV : rowV;
    int64_t first = 0, last = box.right - box.left;
    if (!Narrow(u0, du, w16, &first, &last) || !Narrow(v0, dv, h16, &first, &last)) continue;
    uint32_t* dest = target->pixels + static_cast<ptrdiff_t>(row) * target->width + box.left;
    if (plan.op == BlendOp::kBlack) {
      kernels.fill(FillJob{dest + first, 0, static_cast<int32_t>(last - first), 1}, 0xFF000000u);
      continue;
    }
    for (int64_t k = first; k < last; k += chunk) {
      const int32_t n = static_cast<int32_t>(last - k < chunk ? last - k : chunk);
      span.u = u0 + k * du;
      span.v = v0 + k * dv;
      span.du = du;
      span.dv = dv;
      (bilinear ? ext.bilinear : ext.nearest)(samples, n, span);
      RunPlanTinted(plan, kernels, tinted, transform->tint, BlitJob{samples, n, dest + k, n, n, 1});
    }
  }
}

}  // namespace kbz
