// Loading the image decoder module.
#include "resources/image_decoder.h"

#include "platform/library.h"
#include "resources/resources_state.h"

namespace kbz {

// Clears the interface first, so any failure leaves Decoder() null; once the library has opened,
// every later failure closes it and resets the handle, so nothing stays held.
bool LoadImageDecoder(std::string* reason) {
  ResourcesState& state = CurrentResources();
  state.decoder = nullptr;
  state.decoderLibrary = platform::OpenLibrary("image_tool.dll", reason);
  if (state.decoderLibrary == nullptr) return false;
  auto getInterface =
      reinterpret_cast<U_GetInterfaceFn>(platform::FindSymbol(state.decoderLibrary, "U_GetInterface", reason));
  ImageDecoder* decoder = getInterface != nullptr ? getInterface() : nullptr;
  if (decoder == nullptr) {
    // When the symbol is missing, *reason stays as FindSymbol left it; this text is written only
    // when a found symbol returns no interface.
    if (getInterface != nullptr && reason != nullptr) *reason = "U_GetInterface returned no interface";
    platform::CloseLibrary(state.decoderLibrary);
    state.decoderLibrary = nullptr;
    return false;
  }
  state.decoder = decoder;
  return true;
}

ImageDecoder* Decoder() { return CurrentResources().decoder; }

void SetDecoder(ImageDecoder* decoder) { CurrentResources().decoder = decoder; }

}  // namespace kbz
