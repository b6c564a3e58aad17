// Identifies an image file by its content and checks its header and structure before anything is decoded.
#pragma once

#include "byte_reader.h"

namespace image_tool {

// The largest width or height the decoder accepts.
constexpr int kMaxDimension = 16384;

enum class ImageFormat { kPng, kJpeg, kBmp, kGif, kTga };

struct ImageHeader {
  ImageFormat format = ImageFormat::kPng;
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;  // of the source file: bit depth times channels, or the palette index size
  // PNG only: the colour type and sample depth, the palette's size and the transparency chunk (palette alphas,
  // or the grey or RGB key as 16-bit big-endian samples).
  int pngColorType = 0;
  int pngDepth = 0;
  int pngPaletteEntries = 0;
  bool pngHasTransparency = false;
  int pngTransparencyLength = 0;
  uint8_t pngTransparency[256] = {};
};

// Reads the file from its start. False for an unknown format, a width or height outside 1..kMaxDimension,
// a malformed header, or data that ends before the image it announces is complete. Never allocates by what
// the file claims.
bool ProbeImage(ByteReader& in, ImageHeader* header);

}  // namespace image_tool
