// Our own BMP reader, used on every platform, so that both builds give the same pixels (the Windows Imaging
// Component differs from the Linux library in 16-bit colours, run-length gaps, alpha and the old core header).
#pragma once

#include "byte_reader.h"
#include "image_file.h"

namespace image_tool {

// Decodes the file from its start: the core header and the 40- to 124-byte info headers; 1, 4 and 8-bit
// palettes, plain or run-length coded (8 and 4 bits); 16 and 32-bit pixels with the default or given channel
// masks; 24-bit pixels; rows bottom or top first. False for anything else or for data that ends early (nothing
// allocated then).
bool DecodeBmp(ByteReader& in, Picture* picture);

}  // namespace image_tool
