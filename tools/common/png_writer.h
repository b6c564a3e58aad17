// The asset tools' PNG files: the shared encoder (platform/common/png_encoder.h, library kbz_png) with the
// tools' settings, and files written from it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/common/png_encoder.h"

namespace kbz::tools {

using platform::kPngGrey;
using platform::kPngGreyAlpha;
using platform::kPngPalette;
using platform::kPngRgb;
using platform::kPngRgba;
using platform::PngColorType;
using platform::PngImage;
using platform::PngRowBytes;

// The whole file, every row filtered by the smallest-sum heuristic and compressed at level 9; empty when
// the image is inconsistent (sizes, depth, row data or palette).
std::string EncodePng(const PngImage& image);

// Writes an RGBA image (width x height x 4 bytes, rows top first). False on any failure.
bool WriteRgbaPng(const std::string& path, int width, int height, const uint8_t* rgba);
bool WritePng(const std::string& path, const PngImage& image);

}  // namespace kbz::tools
