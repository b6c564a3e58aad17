// The resource cache's tables and its flushes, and the link of the loaders' state.
#include "resources/resource_cache.h"

#include <cstdlib>

#include "base/log.h"
#include "resources/image_decoder.h"
#include "resources/resources_state.h"

namespace kbz {

namespace {

// CurrentResources and Cache dereference this without a check, so they may be called only between
// LinkResources and UnlinkResources.
ResourcesState* g_linked = nullptr;  // the engine's state while linked

// Wraps the pixels in an otherwise zeroed DecodedImage so that the decoder's own release call
// frees memory it allocated; without a decoder or its release function the pixels are left alone.
void ReleaseDecoded(uint32_t* pixels) {
  ImageDecoder* decoder = Decoder();
  if (decoder == nullptr || decoder->U_ReleaseImage == nullptr) return;
  DecodedImage scratch{};
  scratch.pixels = reinterpret_cast<uint8_t*>(pixels);
  decoder->U_ReleaseImage(&scratch);
}

}  // namespace

void LinkResources(ResourcesState& state, const ResourceLinks& links) {
  g_linked = &state;
  state.prepareHook = links.prepare;
  state.soundLoadHook = links.soundLoad;
  state.cursors = links.cursors;
  // The mixer is not part of the links: each link starts without one.
  state.soundMixer = nullptr;
}

void UnlinkResources() {
  if (g_linked != nullptr) {
    g_linked->prepareHook = nullptr;
    g_linked->soundLoadHook = nullptr;
    g_linked->cursors = nullptr;
    g_linked->soundMixer = nullptr;
  }
  g_linked = nullptr;
}

ResourcesState& CurrentResources() { return *g_linked; }

ResourceCache& Cache() { return g_linked->cache; }

// Zeros tables and counts but frees no names or pixels, so anything loaded must be flushed before
// or it stays allocated.
void ClearResourceCache() { std::memset(&Cache(), 0, sizeof(ResourceCache)); }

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
  // Bounded by both the count and the capacity, so a count beyond the table never reads past it.
  for (int32_t i = 0; i < Cache().bitmapCount && i < kMaxBitmaps; ++i) {
    Bitmap& b = Cache().bitmaps[i];
    std::free(b.name);
    b.name = nullptr;
    // An animation frees each frame's name and returns its pixels to the decoder; a single image
    // goes to the decoder or to free depending on decoderOwned.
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
  // Only the names are freed here.
  for (int32_t i = 0; i < Cache().soundCount && i < kMaxSounds; ++i) {
    std::free(Cache().sounds[i].name);
    Cache().sounds[i].name = nullptr;
  }
}

void FlushFontCache() {
  LogPrintf("-Bitmap HW Cache flush\n");
  for (int32_t i = 0; i < Cache().fontCount && i < kMaxFonts; ++i) {
    Font& font = Cache().fonts[i];
    // Each pointer is nulled after free, so a second flush frees nothing twice.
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
