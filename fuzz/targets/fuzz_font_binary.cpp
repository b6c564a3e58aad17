// Fuzz target: a binary font file (".kft") loaded through the font cache, then flushed.
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "host/engine.h"
#include "resources/font_limits.h"
#include "resources/resource_cache.h"
#include "resources/resources.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static kbz::Engine engine;  // the state the target's calls work on
  engine.Link(kbz::EngineLinks{});
  kbz::fuzz::EnterScratchFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kbz::fuzz::WriteInput("font.kft", data, size);
  kbz::ClearResourceCache();
  Font* font = kbz::CacheFont("font.kft");
  FUZZ_CHECK(font != nullptr && font->name != nullptr && std::strcmp(font->name, "font.kft") == 0);
  FUZZ_CHECK(kbz::CacheFont("font.kft") == font);

  bool empty = font->description == nullptr && font->pixelSize == 0 && font->lineHeight == 0;
  for (const Glyph& g : font->glyphs) {
    kbz::fuzz::TouchBitmap(g.bitmap);
    FUZZ_CHECK((g.bitmap.pixels != nullptr) == (g.bitmap.width > 0 && g.bitmap.height > 0));
    // Any side fits a glyph without pixels; pixels are never more than the file held.
    if (g.bitmap.pixels != nullptr)
      FUZZ_CHECK(static_cast<uint64_t>(g.bitmap.width) * static_cast<uint64_t>(g.bitmap.height) * 4 <= size);
    // The advance is width + 1 as a 16-bit value; a failed font has neither.
    FUZZ_CHECK(g.advance == static_cast<int16_t>(g.bitmap.width + 1) || (g.advance == 0 && g.bitmap.width == 0));
    if (g.bitmap.width != 0 || g.advance != 0) empty = false;
  }
  if (font->description != nullptr) FUZZ_CHECK(std::strlen(font->description) <= kbz::kMaxFontDescription);
  // A file without the magic is always refused, leaving an empty record.
  if (size < 11 || (std::memcmp(data, "KBZ_Font_v1", 11) != 0 && std::memcmp(data, "KBZ_Font_v2", 11) != 0))
    FUZZ_CHECK(empty);
  kbz::FlushFontCache();
  return 0;
}
