// Reading pictures back in the video tests: PNG files through the image decoder module (image_tool.dll, an
// independent decoder), as 8-bit R, G, B triples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kbz::test {

struct RgbImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;  // rows packed, 3 bytes per pixel

  // 0xRRGGBB at (x, y).
  uint32_t At(int32_t x, int32_t y) const {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return static_cast<uint32_t>(rgb[i]) << 16 | static_cast<uint32_t>(rgb[i + 1]) << 8 | rgb[i + 2];
  }
};

// False when the file is missing or not a picture the decoder reads.
bool LoadImageFile(const std::string& path, RgbImage* image);

// The picture a display of the given depth shows for a frame-buffer pixel 0xAARRGGBB, as 0xRRGGBB: 32 and
// 24 bits keep the colour, 16 bits truncate to 5-6-5 and widen again by bit replication.
uint32_t ShownColour(uint32_t pixel, int32_t depth);

}  // namespace kbz::test
