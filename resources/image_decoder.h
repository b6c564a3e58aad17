// The image decoder module: loaded from "image_tool.dll" at start, kept until exit.
#pragma once

#include "kebzo/image_decoder.h"

namespace kbz {

// Loads the module and asks it for its interface; false (and nothing kept) when any step fails.
bool LoadImageDecoder();
// The interface, or null when the module is not loaded.
ImageDecoder* Decoder();
// Sets the interface directly (tests that link a decoder in).
void SetDecoder(ImageDecoder* decoder);

}  // namespace kbz
