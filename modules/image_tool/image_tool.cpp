// The image decoder module: decodes PNG, JPEG, BMP, TGA and GIF (first frame) files into R, G, B, A pixels.
// Each file is identified and its header checked here first (sizes, completeness), so that the decoding
// library never allocates by an unchecked size; GIF, TGA and BMP are decoded by our own code, PNG and JPEG
// by the platform's library (image_file.h); a file that fails anywhere is a plain false. The module logs nothing:
// its caller reports a false result.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "bmp_decoder.h"
#include "byte_reader.h"
#include "gif_decoder.h"
#include "image_file.h"
#include "image_probe.h"
#include "kebzo/image_decoder.h"
#include "tga_decoder.h"

namespace {

using image_tool::ImageFormat;
using image_tool::ImageHeader;
using image_tool::Picture;

void ReleaseImage(DecodedImage* image) {
  if (image == nullptr) return;
  std::free(image->pixels);
  image->pixels = nullptr;
}

bool LoadImageOrThrow(DecodedImage* image, const char* path) {
  std::unique_ptr<image_tool::ImageFile> file = image_tool::OpenImageFile(path);
  if (file == nullptr) return false;
  ImageHeader header;
  Picture picture;
  bool ok = false;
  {
    std::unique_ptr<image_tool::ByteReader> reader(new (std::nothrow) image_tool::ByteReader(*file));
    ok = reader != nullptr && image_tool::ProbeImage(*reader, &header);
    if (ok && header.format == ImageFormat::kGif) {
      image_tool::GifPicture gif;
      ok = image_tool::DecodeGif(*reader, &gif);
      picture = {gif.width, gif.height, gif.transparent, gif.pixels};
    } else if (ok && header.format == ImageFormat::kTga) {
      ok = image_tool::DecodeTga(*reader, &picture);
    } else if (ok && header.format == ImageFormat::kBmp) {
      ok = image_tool::DecodeBmp(*reader, &picture);
    } else if (ok) {
      ok = file->DecodeWithLibrary(header, &picture);
    }
  }
  if (!ok) return false;
  std::memset(image, 0, sizeof *image);
  image->bitsPerPixel = header.bitsPerPixel;
  image->width = picture.width;
  image->height = picture.height;
  image->flags = picture.alpha ? DECODED_HAS_ALPHA : 0;
  image->pixels = picture.pixels;
  return true;
}

// The host calls through a C table: no exception (a failed allocation of our readers' buffers) may leave.
bool LoadImage(DecodedImage* image, const char* path) {
  if (image == nullptr || path == nullptr) return false;
  try {
    return LoadImageOrThrow(image, path);
  } catch (...) {
    return false;
  }
}

ImageDecoder g_interface = {nullptr, ReleaseImage, LoadImage};

}  // namespace

KBZ_EXPORT ImageDecoder* U_GetInterface(void) { return &g_interface; }
