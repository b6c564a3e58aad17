// Loading the image decoder module.
#include "resources/image_decoder.h"

#include "platform/library.h"

namespace kbz {

namespace {
ImageDecoder* g_decoder = nullptr;
platform::LibraryHandle g_library = nullptr;
}  // namespace

bool LoadImageDecoder(std::string* reason) {
  g_decoder = nullptr;
  g_library = platform::OpenLibrary("image_tool.dll", reason);
  if (g_library == nullptr) return false;
  auto getInterface = reinterpret_cast<U_GetInterfaceFn>(platform::FindSymbol(g_library, "U_GetInterface", reason));
  ImageDecoder* decoder = getInterface != nullptr ? getInterface() : nullptr;
  if (decoder == nullptr) {
    if (getInterface != nullptr && reason != nullptr) *reason = "U_GetInterface returned no interface";
    platform::CloseLibrary(g_library);
    g_library = nullptr;
    return false;
  }
  g_decoder = decoder;
  return true;
}

ImageDecoder* Decoder() { return g_decoder; }

void SetDecoder(ImageDecoder* decoder) { g_decoder = decoder; }

}  // namespace kbz
