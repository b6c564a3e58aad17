// Fuzz target: an animation description ("kan") loaded through the bitmap cache, a few frames selected, then
// flushed. The decoder serves every frame name a small picture made from the name, except names starting
// with '!', which it refuses; the prepare hook refuses pictures 5 pixels wide.
#include <climits>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "host/engine.h"
#include "resources/image_decoder.h"
#include "resources/resource_cache.h"
#include "resources/resources.h"

namespace {

kbz::fuzz::FakePicture Serve(const char* path) {
  kbz::fuzz::FakePicture picture;
  if (path[0] == '!') return picture;
  uint32_t hash = 2166136261u;
  for (const char* p = path; *p != '\0'; ++p) hash = (hash ^ static_cast<uint8_t>(*p)) * 16777619u;
  picture.ok = true;
  picture.width = 1 + static_cast<int32_t>(hash % 7);
  picture.height = 1 + static_cast<int32_t>((hash >> 8) % 5);
  picture.hasAlpha = (hash & 0x10000) != 0;
  picture.pattern = std::string(path, std::strlen(path) < 8 ? std::strlen(path) : 8);
  return picture;
}

bool CheckingPrepare(Bitmap* bitmap) {
  kbz::fuzz::TouchBitmap(*bitmap);
  return bitmap->width != 5;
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
  kbz::fuzz::WriteInput("anim.kan", data, size);
  kbz::ClearResourceCache();
  Bitmap* anim = kbz::CacheBitmap("anim.kan");
  FUZZ_CHECK(anim != nullptr && anim->name != nullptr && std::strcmp(anim->name, "anim.kan") == 0);
  FUZZ_CHECK(kbz::CacheBitmap("anim.kan") == anim);
  FUZZ_CHECK(anim->frameCount >= 0);
  FUZZ_CHECK((anim->frames == nullptr) == (anim->frameCount == 0));
  // No more frames than the file has lines.
  FUZZ_CHECK(static_cast<size_t>(anim->frameCount) <= size);
  for (int32_t i = 0; i < anim->frameCount; ++i) kbz::fuzz::TouchBitmap(anim->frames[i]);
  kbz::fuzz::TouchBitmap(*anim);
  for (int32_t frame : {0, 1, 7, -1, INT_MAX, INT_MIN}) {
    kbz::SelectFrame(anim, frame);
    kbz::fuzz::TouchBitmap(*anim);
  }
  kbz::FlushBitmapCache();
  FUZZ_CHECK(kbz::fuzz::FakeDecoderOutstanding() == 0);  // every decoded frame was handed back
  return 0;
}
