// Fuzz target: a text font description and its font image. The input holds both: a 16-bit length and that
// many bytes of description, then the image as the decoder would hand it over (16-bit width and height, then
// R, G, B, A bytes repeated over the picture). Every image name the description gives is served that image,
// except names starting with '!', which the decoder refuses.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "host/engine.h"
#include "resources/font_limits.h"
#include "resources/image_decoder.h"
#include "resources/resource_cache.h"
#include "resources/resources.h"

namespace {

kbz::fuzz::FakePicture g_picture;

kbz::fuzz::FakePicture Serve(const char* path) {
  if (path[0] == '!') return {};
  return g_picture;
}

// The prepare hook reads the whole glyph and refuses odd widths, so that both of its answers are exercised.
bool CheckingPrepare(Bitmap* bitmap) {
  kbz::fuzz::TouchBitmap(*bitmap);
  return bitmap->width % 2 == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static kbz::Engine engine;  // the state the target's calls work on
  engine.Link(kbz::EngineLinks{});
  kbz::fuzz::EnterScratchFolder();
  kbz::SetDecoder(kbz::fuzz::FakeDecoder(Serve));
  kbz::CurrentResources().prepareHook = CheckingPrepare;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kbz::fuzz::Bytes in(data, size);
  const size_t descriptionLength = in.U16();
  kbz::fuzz::WriteInput("font.txt", in.Take(descriptionLength));
  g_picture = {};
  g_picture.width = in.U16() % 4097;
  g_picture.height = in.U16() % 1100;
  // Larger pictures only slow the search down: the loader's size limits (1024 rows, cells of 1024 columns)
  // are reached well below this.
  g_picture.ok = static_cast<size_t>(g_picture.width) * static_cast<size_t>(g_picture.height) <= (1u << 18);
  g_picture.hasAlpha = true;
  g_picture.pattern = in.Take(in.Remaining());

  kbz::ClearResourceCache();
  Font* font = kbz::CacheFont("font.txt");
  FUZZ_CHECK(font != nullptr && font->name != nullptr);
  FUZZ_CHECK(kbz::fuzz::FakeDecoderOutstanding() == 0);  // the image is always handed back
  for (const Glyph& g : font->glyphs) {
    kbz::fuzz::TouchBitmap(g.bitmap);
    FUZZ_CHECK(g.bitmap.width <= kbz::kMaxGlyphSide && g.bitmap.height <= kbz::kMaxGlyphSide);
    if (g.bitmap.pixels != nullptr) FUZZ_CHECK(g.bitmap.height == font->pixelSize);
  }
  FUZZ_CHECK(font->description == nullptr);
  kbz::FlushFontCache();
  return 0;
}
