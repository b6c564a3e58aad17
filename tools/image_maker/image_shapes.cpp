// The image maker's pictures, in integer arithmetic so that every build makes the same bytes.
#include "image_maker/image_shapes.h"

#include <algorithm>
#include <cstdlib>

namespace kbz::tools {

namespace {

// Every byte starts at zero, so pixels that a shape does not Set stay transparent black.
Picture Blank(int width, int height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  return picture;
}

// Out-of-range coordinates are ignored, so digits and bars in NumberedFrame may run past the edges
// without checks.
void Set(Picture& picture, int x, int y, Colour c) {
  if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return;
  uint8_t* p = picture.rgba.data() + (static_cast<size_t>(y) * picture.width + x) * 4;
  p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
}

// a + (b - a) * t / span, rounded to nearest, for 0 <= t <= span.
uint8_t Mix(uint8_t a, uint8_t b, int64_t t, int64_t span) {
  if (span <= 0) return a;
  // The rounding adds span, signed like b - a, before the division truncates toward zero. For
  // example, a=0, b=255, t=1, span=2 gives (510+2)/4 = 128, and a=255, b=0 gives 255 + (-512/4) =
  // 127. When width or height is 1, span is 0 and the result is a.
  return static_cast<uint8_t>(a + ((static_cast<int64_t>(b) - a) * t * 2 + (b >= a ? span : -span)) / (2 * span));
}

Colour MixColour(Colour a, Colour b, int64_t t, int64_t span) {
  return {Mix(a.r, b.r, t, span), Mix(a.g, b.g, t, span), Mix(a.b, b.b, t, span), Mix(a.a, b.a, t, span)};
}

// Digits 0-9 in a 3 x 5 grid, one row per three bits, top row first.
constexpr uint16_t kDigits[10] = {
    0b111'101'101'101'111, 0b010'110'010'010'111, 0b111'001'111'100'111, 0b111'001'111'001'111, 0b101'101'111'001'001,
    0b111'100'111'001'111, 0b111'100'111'101'111, 0b111'001'010'010'010, 0b111'101'111'101'111, 0b111'101'111'001'111,
};

}  // namespace

Picture SoftDisc(int width, int height, Colour a, Colour b) {
  Picture picture = Blank(width, height);
  // Work in half pixels so that the centre of an even-sized picture falls between pixels.
  const int64_t cx = width, cy = height;
  // In half-pixel units the radius equals the smaller side. For a 64 x 64 picture, pixel (0,31)
  // has dx=-63 and dy=-1, so d2=3970, which is below r2=4096 and therefore inside.
  const int64_t radius = std::min(width, height);
  const int64_t r2 = radius * radius;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int64_t dx = 2 * x + 1 - cx, dy = 2 * y + 1 - cy;
      const int64_t d2 = dx * dx + dy * dy;
      if (d2 >= r2) continue;
      Colour c = MixColour(a, b, x, width - 1);
      // Alpha falls linearly with the squared distance, rounded to nearest: it is near 255 at the
      // centre and reaches 0 at the rim.
      c.a = static_cast<uint8_t>((255 * (r2 - d2) + r2 / 2) / r2);
      Set(picture, x, y, c);
    }
  return picture;
}

Picture HardDiamond(int width, int height, Colour a, Colour b) {
  Picture picture = Blank(width, height);
  // Forcing both colours opaque means the output alpha is only 0 or 255.
  a.a = b.a = 255;
  const int64_t cx = width, cy = height;  // half-pixel units as above
  const int64_t rx = std::max<int64_t>(1, width), ry = std::max<int64_t>(1, height);
  const int64_t hole = std::min(width, height) / 6;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int64_t dx = std::abs(2 * x + 1 - cx), dy = std::abs(2 * y + 1 - cy);
      // Inside when dx/rx + dy/ry <= 1; the outline is the outermost band, about one pixel wide.
      const int64_t inside = rx * ry - (dx * ry + dy * rx);
      if (inside < 0) continue;
      // For a 64 x 64 picture hole is 10, which skips x and y from 22 to 41: a centred square 20
      // pixels wide.
      if (std::abs(2 * x + 1 - cx) < 2 * hole && std::abs(2 * y + 1 - cy) < 2 * hole) continue;
      // One pixel step in x changes dx by 2, and so changes inside by 2*ry. This threshold
      // therefore gives a band about one pixel wide, for example 128 when the picture is 64 x 64.
      Set(picture, x, y, inside < 2 * std::max(rx, ry) ? b : a);
    }
  return picture;
}

Picture Gradient(int width, int height, Colour a, Colour b, bool vertical) {
  Picture picture = Blank(width, height);
  a.a = b.a = 255;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      Set(picture, x, y, vertical ? MixColour(a, b, y, height - 1) : MixColour(a, b, x, width - 1));
  return picture;
}

Picture Checker(int width, int height, Colour a, Colour b, int cell) {
  Picture picture = Blank(width, height);
  // Clamping cell to at least 1 prevents a division by zero below.
  cell = std::max(1, cell);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) Set(picture, x, y, ((x / cell + y / cell) & 1) ? b : a);
  return picture;
}

// With both colours the same, the checker pattern is a single flat colour.
Picture Solid(int width, int height, Colour a) { return Checker(width, height, a, a, 1); }

Picture NumberedFrame(int width, int height, int index, int count) {
  static const Colour kBackgrounds[8] = {{40, 60, 160, 255},  {160, 50, 50, 255},  {40, 140, 60, 255},
                                         {150, 110, 30, 255}, {110, 40, 140, 255}, {30, 130, 140, 255},
                                         {90, 90, 90, 255},   {170, 80, 120, 255}};
  const Colour white{255, 255, 255, 255};
  Picture picture = Solid(width, height, kBackgrounds[index % 8]);
  // The index in digits as large as fit in the upper four fifths, centred.
  const std::string digits = std::to_string(index);
  // Each digit takes 3 columns plus a 1-column gap, and the trailing gap is dropped. Index 12
  // gives 7 columns.
  const int columns = static_cast<int>(digits.size()) * 4 - 1;
  // For 64 x 64 and index 12, scale = min(64/9, 51/7) = 7, which gives left = (64-49)/2 = 7 and
  // top = (51-35)/2 = 8.
  const int scale = std::max(1, std::min(width / (columns + 2), height * 4 / 5 / 7));
  const int left = (width - columns * scale) / 2;
  const int top = (height * 4 / 5 - 5 * scale) / 2;
  for (size_t d = 0; d < digits.size(); ++d) {
    const uint16_t glyph = kDigits[digits[d] - '0'];
    for (int gy = 0; gy < 5; ++gy)
      for (int gx = 0; gx < 3; ++gx) {
        // Bit 14 is the top-left cell, and gy*3+gx counts cells in reading order.
        if (!(glyph >> (14 - (gy * 3 + gx)) & 1)) continue;
        for (int sy = 0; sy < scale; ++sy)
          for (int sx = 0; sx < scale; ++sx)
            Set(picture, left + (static_cast<int>(d) * 4 + gx) * scale + sx, top + gy * scale + sy, white);
      }
  }
  // Progress bar along the bottom: (index + 1) / count of the width.
  const int barHeight = std::max(1, height / 10);
  // Using int64 keeps width*(index+1) from overflowing. For example, width 64, index 0 and count 4
  // give 16, and the last frame fills the whole width.
  const int barWidth = static_cast<int>(static_cast<int64_t>(width) * (index + 1) / std::max(1, count));
  for (int y = height - barHeight; y < height; ++y)
    for (int x = 0; x < barWidth; ++x) Set(picture, x, y, white);
  return picture;
}

std::string EncodeAnimation(const std::vector<std::string>& frameNames) {
  std::string out = "kbz anim\r\n" + std::to_string(frameNames.size()) + "\r\n";
  for (const std::string& name : frameNames) {
    // The three-character string includes the NUL, which a plain literal would cut off. One bad
    // name empties the whole result, so a partial description is never returned.
    if (name.empty() || name.size() > 510 || name.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
      return {};
    out += name + "\r\n";
  }
  return out;
}

}  // namespace kbz::tools
