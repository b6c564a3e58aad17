// kebzo_icon_maker: writes the program's window icon (video/app_icon.cpp) as a Windows icon file, for the
// resources of kebzo.exe.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "video/app_icon.h"

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// One image: a 32-bit device-independent bitmap of twice the height (the colour rows bottom-up, then the
// 1-bit mask rows, all zero: the alpha decides), as icon files hold it.
std::vector<uint8_t> IconFile(const kbz::platform::IconImage& image) {
  const uint32_t w = static_cast<uint32_t>(image.width);
  const uint32_t h = static_cast<uint32_t>(image.height);
  const uint32_t maskRow = (w + 31) / 32 * 4;
  const uint32_t bitmapBytes = 40 + w * h * 4 + maskRow * h;
  std::vector<uint8_t> out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // an icon
  Put16(out, 1);  // one image
  out.push_back(static_cast<uint8_t>(w >= 256 ? 0 : w));
  out.push_back(static_cast<uint8_t>(h >= 256 ? 0 : h));
  out.push_back(0);  // no palette
  out.push_back(0);
  Put16(out, 1);   // planes
  Put16(out, 32);  // bits per pixel
  Put32(out, bitmapBytes);
  Put32(out, 6 + 16);  // the image follows the one directory entry
  Put32(out, 40);
  Put32(out, w);
  Put32(out, h * 2);
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, 0);  // uncompressed
  Put32(out, w * h * 4 + maskRow * h);
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  for (uint32_t y = h; y-- > 0;)
    for (uint32_t x = 0; x < w; ++x) Put32(out, image.pixels[y * w + x]);  // 0xAARRGGBB: bytes B, G, R, A
  out.insert(out.end(), static_cast<size_t>(maskRow) * h, 0);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kebzo_icon_maker OUT.ico\n");
    return 2;
  }
  const std::vector<uint8_t> bytes = IconFile(*kbz::AppIcon());
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "kebzo_icon_maker: cannot write '%s'\n", argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "kebzo_icon_maker: cannot write '%s'\n", argv[1]);
    return 1;
  }
  return 0;
}
