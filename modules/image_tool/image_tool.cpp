// The image decoder module: decodes PNG, JPEG, BMP, TGA and GIF files into R, G, B, A pixels.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <cstring>

#include "kebzo/image_decoder.h"

namespace {

constexpr int kMaxDimension = 16384;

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

void ReleaseImage(DecodedImage* image) {
  if (image == nullptr) return;
  std::free(image->pixels);
  image->pixels = nullptr;
}

bool LoadImage(DecodedImage* image, const char* path) {
  if (image == nullptr || path == nullptr) return false;
  SDL_Surface* source = IMG_Load(path);
  if (source == nullptr) return false;
  const int width = source->w;
  const int height = source->h;
  if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension) {
    SDL_FreeSurface(source);
    return false;
  }
  const int bits = source->format->BitsPerPixel;
  const bool alpha = HasTransparency(source);
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(source);
  if (rgba == nullptr) return false;
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  auto* pixels = static_cast<uint8_t*>(std::malloc(rowBytes * static_cast<size_t>(height)));
  if (pixels == nullptr) {
    SDL_FreeSurface(rgba);
    return false;
  }
  const bool mustLock = SDL_MUSTLOCK(rgba);
  if (mustLock) SDL_LockSurface(rgba);
  for (int y = 0; y < height; ++y)
    std::memcpy(pixels + rowBytes * static_cast<size_t>(y),
                static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(rgba->pitch) * static_cast<size_t>(y),
                rowBytes);
  if (mustLock) SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  std::memset(image, 0, sizeof *image);
  image->bitsPerPixel = bits;
  image->width = width;
  image->height = height;
  image->flags = alpha ? DECODED_HAS_ALPHA : 0;
  image->pixels = pixels;
  return true;
}

ImageDecoder g_interface = {nullptr, ReleaseImage, LoadImage};

}  // namespace

KBZ_EXPORT ImageDecoder* U_GetInterface(void) { return &g_interface; }
