// The image decoder module: loaded from "image_tool.dll" at start, kept until exit.
#pragma once

#include <string>

#include "kebzo/image_decoder.h"

namespace kbz {

// Loads the module and asks it for its interface; false (and nothing kept) when any step fails, with the
// reason in *reason when given.
bool LoadImageDecoder(std::string* reason = nullptr);
// The interface, or null when the module is not loaded.
ImageDecoder* Decoder();
// Sets the interface directly (tests that link a decoder in).
void SetDecoder(ImageDecoder* decoder);

}  // namespace kbz
