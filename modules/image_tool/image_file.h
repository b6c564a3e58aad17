// What each platform supplies to the decoder module: opening a file by its path, and decoding the formats that
// are left to the platform's decoding library (PNG and JPEG). GIF, TGA and BMP are decoded by our own readers on
// every platform.
#pragma once

#include <cstdint>
#include <memory>

#include "byte_reader.h"
#include "image_probe.h"

namespace image_tool {

// A decoded picture: width x height x 4 bytes R, G, B, A, rows top first.
struct Picture {
  int width = 0;
  int height = 0;
  bool alpha = false;         // an alpha channel, a colour key or palette entries that are not opaque
  uint8_t* pixels = nullptr;  // from malloc; the caller frees it
};

// An open image file; its bytes are read through ByteSource by the header checks and our own readers.
class ImageFile : public ByteSource {
 public:
  // Decodes a PNG or JPEG file whose header checks passed (header is their result). False on any
  // failure, with nothing allocated.
  virtual bool DecodeWithLibrary(const ImageHeader& header, Picture* picture) = 0;
};

// Opens the file for reading; null when it cannot be opened as a regular file.
std::unique_ptr<ImageFile> OpenImageFile(const char* path);

}  // namespace image_tool
