// Pictures as shown, their RGB form and the screenshot's PNG file.
#include <cstdio>
#include <cstring>

#include "platform/common/capture.h"
#include "platform/common/png_encoder.h"

namespace kbz::platform {

namespace {

// A screenshot larger than this many pixels is refused rather than allocated.
constexpr int64_t kMaxPictureBytes = int64_t{1} << 30;

// Both sizes and the byte count are checked in 64 bits, so a product past int32 cannot wrap into
// an accepted value. For example, 16384 x 16384 at 4 bytes is exactly the limit and passes, and
// one more row fails.
bool SizeOk(int32_t width, int32_t height, int32_t bytesPerPixel) {
  return width > 0 && height > 0 && bytesPerPixel > 0 &&
         int64_t{width} * int64_t{height} * bytesPerPixel <= kMaxPictureBytes;
}

}  // namespace

// Any failure leaves an empty Picture, not the previous contents, so empty() reports that nothing
// was captured. A depth without a positive byte size fails the size check the same way.
void Picture::Capture(const uint8_t* bits, int32_t pitch, int32_t w, int32_t h, int32_t d) {
  const int32_t bpp = BytesPerPixel(d);
  if (bits == nullptr || !SizeOk(w, h, bpp)) {
    *this = Picture{};
    return;
  }
  width = w;
  height = h;
  depth = d;
  // Rows are packed in the copy, while source rows are pitch bytes apart, so any padding at the
  // end of a source row is dropped.
  const size_t row = static_cast<size_t>(w) * static_cast<size_t>(bpp);
  bytes.resize(row * static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(bytes.data() + row * static_cast<size_t>(y), bits + static_cast<ptrdiff_t>(y) * pitch, row);
}

void Picture::CaptureStretched(const uint8_t* bits, int32_t pitch, int32_t sw, int32_t sh, int32_t d, int32_t w,
                               int32_t h) {
  // Equal sizes take the plain row copy instead of the per-pixel loop.
  if (w == sw && h == sh) {
    Capture(bits, pitch, sw, sh, d);
    return;
  }
  const int32_t bpp = BytesPerPixel(d);
  if (bits == nullptr || !SizeOk(sw, sh, bpp) || !SizeOk(w, h, bpp)) {
    *this = Picture{};
    return;
  }
  width = w;
  height = h;
  depth = d;
  const size_t row = static_cast<size_t>(w) * static_cast<size_t>(bpp);
  bytes.resize(row * static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y) {
    // This is nearest neighbour by integer division: stretching 320 wide to 640, target x 3 reads
    // source x 3 * 320 / 640 = 1. The 64-bit products keep y * sh from overflowing.
    const int64_t sy = int64_t{y} * sh / h;
    const uint8_t* src = bits + static_cast<ptrdiff_t>(sy) * pitch;
    uint8_t* dst = bytes.data() + row * static_cast<size_t>(y);
    for (int32_t x = 0; x < w; ++x) {
      const int64_t sx = int64_t{x} * sw / w;
      std::memcpy(dst + static_cast<size_t>(x) * bpp, src + sx * bpp, static_cast<size_t>(bpp));
    }
  }
}

std::vector<uint8_t> PictureToRgb(const Picture& p) {
  std::vector<uint8_t> rgb;
  const int32_t bpp = BytesPerPixel(p.depth);
  // An empty result stands for no picture: an empty one, an unknown depth, or fewer bytes than
  // width x height x bytes per pixel.
  if (p.empty() || bpp == 0) return rgb;
  const size_t pixels = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
  if (p.bytes.size() < pixels * static_cast<size_t>(bpp)) return rgb;
  rgb.resize(pixels * 3);
  const uint8_t* s = p.bytes.data();
  uint8_t* d = rgb.data();
  for (size_t i = 0; i < pixels; ++i, s += bpp, d += 3) {
    if (bpp == 2) {
      // This is a little-endian 16-bit value. With 0xF800, red is 31 and widens to 31 << 3 | 31 >>
      // 2 = 255, so full intensity stays full and zero stays zero.
      const uint32_t v = static_cast<uint32_t>(s[0]) | static_cast<uint32_t>(s[1]) << 8;
      const uint32_t r5 = (v >> 11) & 31, g6 = (v >> 5) & 63, b5 = v & 31;
      d[0] = static_cast<uint8_t>(r5 << 3 | r5 >> 2);
      d[1] = static_cast<uint8_t>(g6 << 2 | g6 >> 4);
      d[2] = static_cast<uint8_t>(b5 << 3 | b5 >> 2);
    } else {
      // 32- and 24-bit pixels both store B, G, R first; the bpp stride skips the fourth byte of a
      // 32-bit pixel.
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  }
  return rgb;
}

bool WritePngRgb(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgb,
                 std::string* error) {
  if (!SizeOk(width, height, 3) || rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
    if (error != nullptr) *error = "no picture to write";
    return false;
  }
  // Every row unfiltered, compressed at level 6.
  PngImage image;
  image.width = width;
  image.height = height;
  image.colorType = kPngRgb;
  // Only the first width x height x 3 bytes are used; longer input is allowed.
  image.rows.assign(rgb.begin(), rgb.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(width) * height * 3));
  const std::string png = EncodePng(image, PngOptions{PngRowFilter::kNone, 6});
  if (png.empty()) {
    if (error != nullptr) *error = "compression failed";
    return false;
  }

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    if (error != nullptr) *error = "cannot open " + path + " for writing";
    return false;
  }
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // The close is checked too, since buffered data may only fail to reach the file when it is
  // closed.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    if (error != nullptr) *error = "cannot write " + path;
    return false;
  }
  return true;
}

void WriteScreenshot(const std::string& path, const Picture& picture) {
  // An empty path means no screenshot was asked for, so nothing is written or reported.
  if (path.empty()) return;
  if (picture.empty()) {
    std::fprintf(stderr, "kebzo: no frame was presented; no screenshot written to %s\n", path.c_str());
    return;
  }
  std::string error;
  if (!WritePngRgb(path, picture.width, picture.height, PictureToRgb(picture), &error))
    std::fprintf(stderr, "kebzo: screenshot: %s\n", error.c_str());
}

}  // namespace kbz::platform
