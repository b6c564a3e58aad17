// A small, deterministic PNG encoder for the asset tools and the tests' fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kbz::tools {

enum PngColorType : uint8_t {
  kPngGrey = 0,
  kPngRgb = 2,
  kPngPalette = 3,
  kPngGreyAlpha = 4,
  kPngRgba = 6,
};

struct PngImage {
  int width = 0;
  int height = 0;
  PngColorType colorType = kPngRgba;
  int bitDepth = 8;                   // 8 for every type; 1, 2 or 4 for palette and grey; 16 except palette
  std::vector<uint8_t> rows;          // height rows of packed samples (16-bit ones big-endian), no filter bytes
  std::vector<uint8_t> palette;       // palette images: R, G, B per entry (at most 256 entries)
  std::vector<uint8_t> transparency;  // optional tRNS chunk: palette alphas, or the grey/RGB key (16-bit values)
};

// Bytes per row of packed samples for the image's type and depth.
size_t PngRowBytes(const PngImage& image);

// The whole file; empty when the image is inconsistent (sizes, depth, row data or palette).
std::string EncodePng(const PngImage& image);

// Writes an RGBA image (width x height x 4 bytes, rows top first). False on any failure.
bool WriteRgbaPng(const std::string& path, int width, int height, const uint8_t* rgba);
bool WritePng(const std::string& path, const PngImage& image);

}  // namespace kbz::tools
