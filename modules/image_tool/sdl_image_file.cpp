// The decoder module's platform half on Linux: files opened with the C library and handed to SDL, and PNG and
// JPEG decoded by SDL_image (PNG files with a grey or 16-bit colour key by libpng, png_keyed.h).
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "image_file.h"
#include "png_keyed.h"

namespace image_tool {

namespace {

// The decoding library, for PNG and JPEG.
SDL_Surface* Decode(ImageFormat format, SDL_RWops* rw) {
  switch (format) {
    case ImageFormat::kPng:
      return IMG_LoadPNG_RW(rw);
    case ImageFormat::kJpeg:
      return IMG_LoadJPG_RW(rw);
    case ImageFormat::kGif:  // decoded by gif_decoder: the library's GIF reader writes out of bounds on damaged data
    case ImageFormat::kTga:  // decoded by tga_decoder, the same on every platform
    case ImageFormat::kBmp:  // decoded by bmp_decoder, the same on every platform
      break;
  }
  return nullptr;
}

// True when the surface has an alpha channel, a colour key or palette entries that are not opaque.
bool HasTransparency(SDL_Surface* surface) {
  const SDL_PixelFormat* format = surface->format;
  if (format->Amask != 0) return true;
  if (SDL_HasColorKey(surface)) return true;
  if (format->palette != nullptr) {
    for (int i = 0; i < format->palette->ncolors; ++i)
      if (format->palette->colors[i].a != 255) return true;
  }
  return false;
}

// 8-bit palette surfaces: one table look-up per pixel; the colour key's entry becomes fully transparent.
void ConvertPalette(SDL_Surface* surface, uint8_t* out) {
  uint8_t table[256][4];
  for (auto& entry : table) entry[0] = entry[1] = entry[2] = 0, entry[3] = 255;
  const SDL_Palette* palette = surface->format->palette;
  for (int i = 0; i < palette->ncolors && i < 256; ++i) {
    const SDL_Color& c = palette->colors[i];
    table[i][0] = c.r, table[i][1] = c.g, table[i][2] = c.b, table[i][3] = c.a;
  }
  Uint32 key = 0;
  if (SDL_GetColorKey(surface, &key) == 0 && key < 256) table[key][3] = 0;
  const size_t width = static_cast<size_t>(surface->w);
  for (int y = 0; y < surface->h; ++y) {
    const uint8_t* src = static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(surface->pitch) * y;
    uint8_t* dst = out + width * 4 * static_cast<size_t>(y);
    for (size_t x = 0; x < width; ++x) std::memcpy(dst + x * 4, table[src[x]], 4);
  }
}

// Packed surfaces with a colour key: after conversion, pixels that matched the key get alpha 0.
void ApplyColorKey(SDL_Surface* surface, Uint32 key, uint8_t* out) {
  const SDL_PixelFormat* format = surface->format;
  const int bytes = format->BytesPerPixel;
  const Uint32 colorMask = ~format->Amask;
  const size_t width = static_cast<size_t>(surface->w);
  for (int y = 0; y < surface->h; ++y) {
    const uint8_t* src = static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(surface->pitch) * y;
    uint8_t* dst = out + width * 4 * static_cast<size_t>(y);
    for (size_t x = 0; x < width; ++x) {
      Uint32 value = 0;
      for (int b = 0; b < bytes; ++b) value |= static_cast<Uint32>(src[x * bytes + b]) << (8 * b);
      if ((value & colorMask) == (key & colorMask)) dst[x * 4 + 3] = 0;
    }
  }
}

// Writes the surface as packed R, G, B, A bytes into out (width x height x 4).
bool ConvertToRgba(SDL_Surface* surface, uint8_t* out) {
  const SDL_PixelFormat* format = surface->format;
  if (format->palette != nullptr && format->BitsPerPixel == 8) {
    ConvertPalette(surface, out);
    return true;
  }
  if (format->palette == nullptr) {
    if (SDL_ConvertPixels(surface->w, surface->h, format->format, surface->pixels, surface->pitch,
                          SDL_PIXELFORMAT_RGBA32, out, surface->w * 4) != 0)
      return false;
    Uint32 key = 0;
    if (SDL_GetColorKey(surface, &key) == 0) ApplyColorKey(surface, key, out);
    return true;
  }
  // Palettes of fewer bits: let the library expand them.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  if (rgba == nullptr) return false;
  const size_t rowBytes = static_cast<size_t>(surface->w) * 4;
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(out + rowBytes * static_cast<size_t>(y),
                static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(rgba->pitch) * y, rowBytes);
  SDL_FreeSurface(rgba);
  return true;
}

// Decodes through the library and converts the surface into packed R, G, B, A bytes.
bool DecodeSurface(ImageFormat format, SDL_RWops* rw, Picture* picture) {
  SDL_Surface* surface = Decode(format, rw);
  if (surface == nullptr) return false;
  const int width = surface->w;
  const int height = surface->h;
  bool ok = width >= 1 && height >= 1 && width <= kMaxDimension && height <= kMaxDimension;
  uint8_t* pixels = nullptr;
  if (ok) {
    pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * static_cast<size_t>(height) * 4));
    ok = pixels != nullptr;
  }
  if (ok) {
    picture->alpha = HasTransparency(surface);
    const bool mustLock = SDL_MUSTLOCK(surface);
    ok = !mustLock || SDL_LockSurface(surface) == 0;
    if (ok) {
      ok = ConvertToRgba(surface, pixels);
      if (mustLock) SDL_UnlockSurface(surface);
    }
  }
  SDL_FreeSurface(surface);
  if (!ok) {
    std::free(pixels);
    return false;
  }
  picture->width = width;
  picture->height = height;
  picture->pixels = pixels;
  return true;
}

// The file as an SDL stream, which closes it.
class SdlImageFile final : public ImageFile {
 public:
  explicit SdlImageFile(SDL_RWops* rw) : rw_(rw) {}
  ~SdlImageFile() override { SDL_RWclose(rw_); }
  SdlImageFile(const SdlImageFile&) = delete;
  SdlImageFile& operator=(const SdlImageFile&) = delete;

  int64_t Size() override { return SDL_RWsize(rw_); }
  size_t ReadAt(int64_t offset, void* out, size_t count) override {
    if (SDL_RWseek(rw_, offset, RW_SEEK_SET) != offset) return 0;
    return SDL_RWread(rw_, out, 1, count);
  }
  bool DecodeWithLibrary(const ImageHeader& header, Picture* picture) override {
    if (NeedsKeyedPngDecoder(header)) return DecodeKeyedPng(*this, header, picture);
    return SDL_RWseek(rw_, 0, RW_SEEK_SET) == 0 && DecodeSurface(header.format, rw_, picture);
  }

 private:
  SDL_RWops* rw_;
};

}  // namespace

std::unique_ptr<ImageFile> OpenImageFile(const char* path) {
  // The file is opened here and handed to SDL, so that it is closed even when SDL cannot make its stream
  // record.
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return nullptr;
  SDL_RWops* rw = SDL_RWFromFP(file, SDL_TRUE);
  if (rw == nullptr) {
    std::fclose(file);
    return nullptr;
  }
  std::unique_ptr<ImageFile> result(new (std::nothrow) SdlImageFile(rw));
  if (result == nullptr) SDL_RWclose(rw);
  return result;
}

}  // namespace image_tool
