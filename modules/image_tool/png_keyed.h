// PNG files with a grey or 16-bit colour key, decoded with libpng directly on Linux: through SDL_image their
// pixels come out wrong (grey ones with colours from nowhere, 16-bit ones keyed by the key's low bytes).
#pragma once

#include "byte_reader.h"
#include "image_file.h"
#include "image_probe.h"

namespace image_tool {

// True for the files DecodeKeyedPng is for: grey at any depth, or RGB at 16 bits, with a colour key.
bool NeedsKeyedPngDecoder(const ImageHeader& header);

// Decodes the whole file from its start: the key's pixels get alpha 0 (compared at the file's own depth),
// 16-bit samples keep their high byte, grey samples of 1, 2 and 4 bits are scaled to 0..255. False on any
// failure, with nothing allocated.
bool DecodeKeyedPng(ByteSource& source, const ImageHeader& header, Picture* picture);

}  // namespace image_tool
