// Reading pictures back through the image decoder module.
#include "image_file.h"

#include "kebzo/image_decoder.h"
#include "platform/library.h"
#include "support/run_host.h"

namespace kbz::test {

namespace {

// The lambda runs only on the first call, and every later call returns its result, null included,
// so a missing library or symbol is not searched for again.
ImageDecoder* DecoderModule() {
  static ImageDecoder* decoder = [] {
    platform::LibraryHandle library = platform::OpenLibrary((BinDir() + "/image_tool.dll").c_str());
    if (library == nullptr) return static_cast<ImageDecoder*>(nullptr);
    auto get = reinterpret_cast<U_GetInterfaceFn>(platform::FindSymbol(library, "U_GetInterface"));
    return get != nullptr ? get() : nullptr;
  }();
  return decoder;
}

}  // namespace

// The decoder gives 4 bytes per pixel and only the first three of each are copied, so pixel 2
// reads decoded bytes 8 to 10 into rgb bytes 6 to 8.
bool LoadImageFile(const std::string& path, RgbImage* image) {
  ImageDecoder* decoder = DecoderModule();
  if (decoder == nullptr) return false;
  DecodedImage decoded{};
  if (!decoder->U_LoadImage(&decoded, path.c_str())) return false;
  image->width = decoded.width;
  image->height = decoded.height;
  const size_t pixels = static_cast<size_t>(decoded.width) * static_cast<size_t>(decoded.height);
  image->rgb.resize(pixels * 3);
  for (size_t i = 0; i < pixels; ++i)
    for (int c = 0; c < 3; ++c) image->rgb[i * 3 + c] = decoded.pixels[i * 4 + c];
  // decoded.pixels is read in the loop above, so the release has to come after the copy.
  decoder->U_ReleaseImage(&decoded);
  return true;
}

// At depth 16, a red byte of 0x80 gives r5 = 16, which widens to 16 << 3 | 16 >> 2 = 0x84, and
// 0xFF widens back to 0xFF.
uint32_t ShownColour(uint32_t pixel, int32_t depth) {
  if (depth != 16) return pixel & 0xFFFFFF;
  const uint32_t r5 = (pixel >> 19) & 31, g6 = (pixel >> 10) & 63, b5 = (pixel >> 3) & 31;
  return (r5 << 3 | r5 >> 2) << 16 | (g6 << 2 | g6 >> 4) << 8 | (b5 << 3 | b5 >> 2);
}

}  // namespace kbz::test
