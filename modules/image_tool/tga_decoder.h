// Our own TGA reader, used on every platform (the Windows decoding library has no TGA codec).
#pragma once

#include "byte_reader.h"
#include "image_file.h"

namespace image_tool {

// Decodes the file from its start: colour-mapped (8-bit indices), true colour (15, 16, 24, 32 bits) and grey
// (8 bits) images, plain or run-length coded, rows stored bottom or top first. False for anything else or for
// data that ends early (nothing allocated then).
bool DecodeTga(ByteReader& in, Picture* picture);

}  // namespace image_tool
