// The decoder module opened from the build (the byte-level builders are in image_fixture_files.cpp).
#include "image_tool/image_fixtures.h"

#include <dlfcn.h>

#include <cstring>

#include "support/run_host.h"

namespace kbz::test {

const ImageDecoder* Decoder() {
  static const ImageDecoder* decoder = [] {
    const std::string path = BinDir() + "/image_tool.dll";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return static_cast<const ImageDecoder*>(nullptr);
    auto entry = reinterpret_cast<U_GetInterfaceFn>(dlsym(library, "U_GetInterface"));
    return entry != nullptr ? static_cast<const ImageDecoder*>(entry()) : nullptr;
  }();
  return decoder;
}

Decoded::~Decoded() {
  if (ok) Decoder()->U_ReleaseImage(&image);
}

Rgba Decoded::Pixels() const {
  if (!ok || image.pixels == nullptr) return {};
  return Rgba(image.pixels, image.pixels + static_cast<size_t>(image.width) * image.height * 4);
}

void Load(const std::string& path, Decoded* out) {
  std::memset(&out->image, 0x5A, sizeof out->image);  // poison: a success must fill every field
  out->image.pixels = nullptr;
  out->ok = Decoder()->U_LoadImage(&out->image, path.c_str());
}

}  // namespace kbz::test
