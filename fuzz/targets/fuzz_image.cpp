// Fuzz target: the image decoder module, built into the target. The first input byte picks the file name's
// extension (some formats are known only by it); the rest is the file.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "kebzo/image_decoder.h"

extern "C" ImageDecoder* U_GetInterface(void);

namespace {

const char* const kNames[] = {"image.png", "image.bmp", "image.tga", "image.gif", "image.jpg", "image"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kbz::fuzz::EnterScratchFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
  kbz::fuzz::WriteInput(name, data + 1, size - 1);
  ImageDecoder* decoder = U_GetInterface();
  FUZZ_CHECK(decoder != nullptr && decoder->U_LoadImage != nullptr && decoder->U_ReleaseImage != nullptr);
  DecodedImage image;
  std::memset(&image, 0xA5, sizeof image);
  if (decoder->U_LoadImage(&image, name)) {
    FUZZ_CHECK(image.width > 0 && image.height > 0 && image.pixels != nullptr);
    Bitmap view{};
    view.width = image.width;
    view.height = image.height;
    view.pixels = reinterpret_cast<uint32_t*>(image.pixels);
    kbz::fuzz::TouchBitmap(view);
    decoder->U_ReleaseImage(&image);
  }
  // Releasing a record without pixels is allowed.
  DecodedImage none{};
  decoder->U_ReleaseImage(&none);
  return 0;
}
