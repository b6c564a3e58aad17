// The resource cache's tables and its flushes.
#include "resources/resource_cache.h"

#include <cstdlib>

#include "base/log.h"
#include "resources/image_decoder.h"

namespace kbz {

ResourceCache g_cache;
PrepareHook g_prepareHook = nullptr;
SoundLoadHook g_soundLoadHook = nullptr;

namespace {

void ReleaseDecoded(uint32_t* pixels) {
  ImageDecoder* decoder = Decoder();
  if (decoder == nullptr || decoder->U_ReleaseImage == nullptr) return;
  DecodedImage scratch{};
  scratch.pixels = reinterpret_cast<uint8_t*>(pixels);
  decoder->U_ReleaseImage(&scratch);
}

}  // namespace

void ClearResourceCache() { std::memset(&g_cache, 0, sizeof g_cache); }

char* CopyName(const char* name) {
  if (name == nullptr) return nullptr;
  const size_t length = std::strlen(name);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, name, length + 1);
  return copy;
}

void LogTableFull(const char* kind, const char* name) {
  LogPrintf("WARN: %s cache full, '%s' not cached\n", kind, name != nullptr ? name : "(null)");
}

void FlushBitmapCache() {
  LogPrintf("-Bitmap Cache flush\n");
  for (int32_t i = 0; i < g_cache.bitmapCount && i < kMaxBitmaps; ++i) {
    Bitmap& b = g_cache.bitmaps[i];
    std::free(b.name);
    b.name = nullptr;
    if (b.frameCount != 0 && b.frames != nullptr) {
      for (int32_t f = 0; f < b.frameCount; ++f) {
        std::free(b.frames[f].name);
        ReleaseDecoded(b.frames[f].pixels);
      }
      std::free(b.frames);
      b.frames = nullptr;
    } else if (b.decoderOwned != 0) {
      ReleaseDecoded(b.pixels);
    } else {
      std::free(b.pixels);
    }
    b.pixels = nullptr;
  }
}

void FlushSoundCache() {
  LogPrintf("-Sound Cache flush\n");
  for (int32_t i = 0; i < g_cache.soundCount && i < kMaxSounds; ++i) {
    std::free(g_cache.sounds[i].name);
    g_cache.sounds[i].name = nullptr;
  }
}

void FlushFontCache() {
  LogPrintf("-Bitmap HW Cache flush\n");
  for (int32_t i = 0; i < g_cache.fontCount && i < kMaxFonts; ++i) {
    Font& font = g_cache.fonts[i];
    for (Glyph& g : font.glyphs) {
      std::free(g.bitmap.name);
      g.bitmap.name = nullptr;
      std::free(g.bitmap.pixels);
      g.bitmap.pixels = nullptr;
    }
    std::free(font.name);
    font.name = nullptr;
    std::free(font.description);
    font.description = nullptr;
  }
}

}  // namespace kbz
