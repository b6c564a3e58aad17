// Our own decoder for the first image of a GIF file: every code and size is checked as it is read.
#pragma once

#include <cstdint>

#include "byte_reader.h"

namespace image_tool {

struct GifPicture {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;       // size of the colour table in bits
  bool transparent = false;   // a transparent colour index is declared
  uint8_t* pixels = nullptr;  // width x height x 4 bytes R, G, B, A, from malloc; the caller frees it
};

// Decodes the first image from the start of the file. The picture has the first image's own size. False for
// any malformed or incomplete data (nothing allocated then).
bool DecodeGif(ByteReader& in, GifPicture* picture);

}  // namespace image_tool
