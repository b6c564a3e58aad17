// The PNG encoder shared by the screenshot and the asset tools: one deterministic byte stream for an image
// (signature, IHDR, optional PLTE and tRNS, one zlib-compressed IDAT, IEND). It depends on zlib only, so
// that the tools link it (kbz_png) without the platform layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kbz::platform {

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

// How the rows are filtered before compression.
enum class PngRowFilter : uint8_t {
  kNone,      // every row unfiltered (filter byte 0)
  kSmallest,  // per row, the filter whose output has the smallest sum of magnitudes
};

struct PngOptions {
  PngRowFilter filter = PngRowFilter::kSmallest;
  int level = 9;  // zlib compression level
};

// Bytes per row of packed samples for the image's type and depth.
size_t PngRowBytes(const PngImage& image);

// The whole file; empty when the image is inconsistent (sizes, depth, row data or palette) or compression
// fails.
std::string EncodePng(const PngImage& image, const PngOptions& options);

}  // namespace kbz::platform
