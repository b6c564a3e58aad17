// The bitmap cache and its loaders (CacheBitmap, animations, CreateBlankBitmap, SelectFrame) and the cache's
// full-table rule and flush, with a small stand-in image decoder that counts what it hands out and gets back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "resources/bitmaps.h"
#include "resources/image_decoder.h"
#include "resources/resource_cache.h"
#include "resources/resources.h"
#include "resources/resources_state.h"
#include "support/run_host.h"
#include "video/video.h"

namespace kbz {
namespace {

// The stand-in decoder reads files of the form "IMG <width> <height> <flags> <bits> [bytes...]": the listed
// bytes are the first pixel bytes (R, G, B, A order), the rest are 0x11 with opaque alpha.
struct FakeDecoder {
  // Pixel blocks handed out by Load and not yet returned. TearDown requires it to be empty.
  std::set<uint8_t*> live;
  int loads = 0;
  int releases = 0;
  // Counts releases of pointers that are not live, meaning returned twice or never handed out.
  int badReleases = 0;

  // Load and Release are static so they fit the decoder table's plain function pointers, and this
  // single instance holds their shared counters.
  static FakeDecoder& Get() {
    static FakeDecoder d;
    return d;
  }
  static bool Load(DecodedImage* image, const char* path) {
    FakeDecoder& d = Get();
    // Counts every attempt, including files that do not open, which lets tests prove that a failed
    // name is never loaded again.
    ++d.loads;
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    char tag[4] = {};
    int w = 0, h = 0, flags = 0, bits = 0;
    // The header needs all five numbers and the exact tag "IMG".
    const bool ok = std::fscanf(f, "%3s %d %d %d %d", tag, &w, &h, &flags, &bits) == 5 && std::strcmp(tag, "IMG") == 0;
    std::vector<uint8_t> given;
    unsigned value = 0;
    // %i accepts decimal and 0x-prefixed hex, and each value keeps only its low byte.
    while (ok && std::fscanf(f, "%i", reinterpret_cast<int*>(&value)) == 1)
      given.push_back(static_cast<uint8_t>(value));
    std::fclose(f);
    if (!ok) return false;
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    // Allocating at least one byte gives a 0x0 image a distinct non-null block that live can
    // track.
    auto* pixels = static_cast<uint8_t*>(std::malloc(bytes == 0 ? 1 : bytes));
    for (size_t i = 0; i < bytes; ++i) pixels[i] = i < given.size() ? given[i] : (i % 4 == 3 ? 0xFF : 0x11);
    d.live.insert(pixels);
    std::memset(image, 0, sizeof *image);
    image->width = w;
    image->height = h;
    image->flags = static_cast<uint8_t>(flags);
    image->bitsPerPixel = bits;
    image->pixels = pixels;
    return true;
  }
  static void Release(DecodedImage* image) {
    FakeDecoder& d = Get();
    if (image->pixels == nullptr) return;
    ++d.releases;
    // An unknown pointer is counted and not freed, so a double release shows up as a count and not
    // a crash.
    if (d.live.erase(image->pixels) == 0) {
      ++d.badReleases;
      return;
    }
    std::free(image->pixels);
  }
};

// Release and Load fill the second and third members, and the first stays null.
ImageDecoder g_fake = {nullptr, FakeDecoder::Release, FakeDecoder::Load};

class BitmapCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearResourceCache();
    // Assigning a fresh instance clears live and every counter between tests.
    FakeDecoder::Get() = FakeDecoder{};
    SetDecoder(&g_fake);
    // Routes loaded images through PrepareBitmap, which turns the decoder's R, G, B, A bytes into
    // packed words: 0x10 0x20 0x30 0x40 becomes 0x40102030.
    CurrentResources().prepareHook = PrepareBitmap;
  }
  void TearDown() override {
    testing::internal::CaptureStdout();
    // The flush log is discarded here. The decoder stays installed until after the checks, so the
    // flush can still return images through Release.
    FlushBitmapCache();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(FakeDecoder::Get().live.empty()) << "decoded images never given back";
    EXPECT_EQ(FakeDecoder::Get().badReleases, 0) << "an image was given back twice";
    SetDecoder(nullptr);
  }

  // An image file of the stand-in format; returns its path.
  std::string Image(const std::string& name, int w, int h, const std::string& bytes = "", int flags = 1) {
    std::ostringstream text;
    text << "IMG " << w << " " << h << " " << flags << " 32 " << bytes;
    dir_.Write(name, text.str());
    return dir_.File(name);
  }
  std::string File(const std::string& name, const std::string& content) {
    dir_.Write(name, content);
    return dir_.File(name);
  }

  // Runs f and returns what it logged.
  template <typename F>
  std::string Logged(F f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
  }

  test::TempDir dir_;
};

TEST_F(BitmapCacheTest, ImageIsLoadedOnceAndPreparedAndNamesAreCaseSensitive) {
  const std::string path = Image("pic.png", 1, 1, "0x10 0x20 0x30 0x40");
  Bitmap* first = nullptr;
  // The first line of a successful load gives width x height x bits per pixel.
  EXPECT_EQ(Logged([&] { first = CacheBitmap(path.c_str()); }), "..caching bitmap '" + path + "' (1x1x32)\n");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, &Cache().bitmaps[0]);
  EXPECT_STREQ(first->name, path.c_str());
  EXPECT_EQ(first->width, 1);
  EXPECT_EQ(first->pixels[0], 0x40102030u);
  EXPECT_EQ(first->alphaIsBinary, 0);
  EXPECT_EQ(first->hasAlpha, 1);
  EXPECT_EQ(first->decoderOwned, 1);
  EXPECT_EQ(first->frames, nullptr);

  Bitmap* again = nullptr;
  // A second lookup of the same name logs nothing and does not call the decoder.
  EXPECT_EQ(Logged([&] { again = CacheBitmap(path.c_str()); }), "");
  EXPECT_EQ(again, first);
  EXPECT_EQ(FakeDecoder::Get().loads, 1);

  std::string upper = path;
  // The last seven characters are "pic.png", so this upper-cases only the base name.
  upper.replace(upper.size() - 7, 3, "PIC");
  Bitmap* other = nullptr;
  Logged([&] { other = CacheBitmap(upper.c_str()); });
  EXPECT_NE(other, first);
  EXPECT_EQ(Cache().bitmapCount, 2);

  const std::string opaque = Image("opaque.png", 2, 1, "1 2 3 255 4 5 6 0", 0);
  Bitmap* b = nullptr;
  Logged([&] { b = CacheBitmap(opaque.c_str()); });
  EXPECT_EQ(b->alphaIsBinary, 1);
  EXPECT_EQ(b->hasAlpha, 0);
  EXPECT_EQ(b->pixels[0], 0xFF010203u);
  // With flags 0, each pixel's alpha byte is still kept as given, so an alpha of 0 stays 0.
  EXPECT_EQ(b->pixels[1], 0x00040506u);
}

TEST_F(BitmapCacheTest, MissingFileStaysAnEmptyRecordWithoutASecondLine) {
  for (const char* name : {"missing.png", "KBZ_FRAME_BUFFER"}) {
    // The bare name is used as given and fails like any file that is not found.
    const std::string path = std::strcmp(name, "KBZ_FRAME_BUFFER") == 0 ? name : dir_.File(name);
    Bitmap* b = nullptr;
    EXPECT_EQ(Logged([&] { b = CacheBitmap(path.c_str()); }),
              "..caching bitmap '" + path + "' failed: bad or unfound file\n");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name, path.c_str());
    EXPECT_EQ(b->width, 0);
    EXPECT_EQ(b->pixels, nullptr);
    const int loads = FakeDecoder::Get().loads;
    // The empty record is found by name again, so the failed load is not retried.
    EXPECT_EQ(Logged([&] { EXPECT_EQ(CacheBitmap(path.c_str()), b); }), "");
    EXPECT_EQ(FakeDecoder::Get().loads, loads) << "a failed load is never retried";
  }
}

struct AnimCase {
  std::string name;
  std::string description;   // "@a", "@b", "@c" stand for the paths of three frame images; "@x" a missing one
  std::string logAfterName;  // what follows "..caching bitmap '<path>' "
  int32_t frameCount;
  std::vector<int32_t> widths;  // per frame; 0 for a frame whose image failed
};

TEST_F(BitmapCacheTest, AnimationDescriptions) {
  const std::string a = Image("a.png", 2, 1), b = Image("b.png", 3, 1), c = Image("c.png", 4, 1);
  const std::string x = dir_.File("nothing.png");
  const std::string longName(600, 'n');
  // The count is read like atoi, and values beyond int32 are reported as 2147483647. A count
  // larger than the file's byte size is refused. A missing frame image keeps its slot as an empty
  // frame. Format errors 1 and 2 mean an empty file and a wrong first line, which is matched
  // case-sensitively.
  const std::vector<AnimCase> cases = {
      {"three frames", "kbz anim\n3\n@a\n@b\n@c\n", "(3 frames) ", 3, {2, 3, 4}},
      {"carriage returns", "kbz anim\r\n2\r\n@a\r\n@b\r\n", "(2 frames) ", 2, {2, 3}},
      {"no final line end", "kbz anim\n2\n@a\n@b", "(2 frames) ", 2, {2, 3}},
      {"fewer lines than announced", "kbz anim\n3\n@a\n@b\n", "(3 frames) (-> 2 frames) ", 2, {2, 3}},
      {"missing frame image", "kbz anim\n3\n@a\n@x\n@c\n", "(3 frames) failed: bad or unfound file\n", 3, {2, 0, 4}},
      {"count read as atoi", "kbz anim\n  +2 frames follow\n@a\n@b\n", "(2 frames) ", 2, {2, 3}},
      {"extra lines ignored", "kbz anim\n1\n@a\n@b\n", "(1 frames) ", 1, {2}},
      {"over-long line continues as the next",
       "kbz anim\n2\n" + longName + "\n@a\n",
       "(2 frames) failed: bad or unfound file\nfailed: bad or unfound file\n",
       2,
       {0, 0}},
      {"empty file", "", "failed, bad format (1).\n", 0, {}},
      {"wrong first line", "kbz anim 2\n1\n@a\n", "failed, bad format (2).\n", 0, {}},
      {"first line in upper case", "KBZ ANIM\n1\n@a\n", "failed, bad format (2).\n", 0, {}},
      {"no second line", "kbz anim\n", "failed, bad frame count (0).\n", 0, {}},
      {"zero frames", "kbz anim\n0\n@a\n", "failed, bad frame count (0).\n", 0, {}},
      {"negative count", "kbz anim\n-3\n@a\n", "failed, bad frame count (-3).\n", 0, {}},
      {"more frames than the file has bytes",
       "kbz anim\n2000000000\n@a\n",
       "failed, bad frame count (2000000000).\n",
       0,
       {}},
      {"count beyond int32", "kbz anim\n99999999999\n@a\n", "failed, bad frame count (2147483647).\n", 0, {}},
  };
  // Each case gets its own file name, so no lookup finds an earlier case's record.
  int index = 0;
  for (const AnimCase& k : cases) {
    SCOPED_TRACE(k.name);
    std::string text = k.description;
    for (const auto& [tag, path] : std::map<std::string, std::string>{{"@a", a}, {"@b", b}, {"@c", c}, {"@x", x}})
      for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag)) text.replace(at, 2, path);
    const std::string path = File("anim" + std::to_string(index++) + ".kan", text);
    Bitmap* anim = nullptr;
    const std::string log = Logged([&] { anim = CacheBitmap(path.c_str()); });
    EXPECT_EQ(log, "..caching bitmap '" + path + "' " + k.logAfterName);
    ASSERT_NE(anim, nullptr);
    EXPECT_STREQ(anim->name, path.c_str());
    ASSERT_EQ(anim->frameCount, k.frameCount);
    // A refused description still yields a named record, with no frames and no pixels.
    if (k.frameCount == 0) {
      EXPECT_EQ(anim->frames, nullptr);
      EXPECT_EQ(anim->pixels, nullptr);
      EXPECT_EQ(anim->width, 0);
      continue;
    }
    ASSERT_NE(anim->frames, nullptr);
    for (int32_t i = 0; i < k.frameCount; ++i) {
      EXPECT_EQ(anim->frames[i].width, k.widths[static_cast<size_t>(i)]) << "frame " << i;
      EXPECT_EQ(anim->frames[i].pixels == nullptr, k.widths[static_cast<size_t>(i)] == 0) << "frame " << i;
      EXPECT_NE(anim->frames[i].name, nullptr);
    }
    // The animation shows frame 0 and owns none of it.
    EXPECT_EQ(anim->width, k.widths[0]);
    EXPECT_EQ(anim->pixels, anim->frames[0].pixels);
    EXPECT_EQ(anim->decoderOwned, 1);
  }
  // The over-long line: its first 510 characters name frame 0, the rest frame 1.
  Bitmap* longAnim = &Cache().bitmaps[7];
  ASSERT_EQ(longAnim->frameCount, 2);
  // The name line breaks after kAnimLineChars characters, and the remainder is read as the
  // following line.
  EXPECT_EQ(std::string(longAnim->frames[0].name), longName.substr(0, kAnimLineChars));
  EXPECT_EQ(std::string(longAnim->frames[1].name), longName.substr(kAnimLineChars));
}

TEST_F(BitmapCacheTest, AnimationNamesAreDecidedByTheirLastThreeCharacters) {
  const std::string a = Image("a.png", 2, 1);
  const std::string body = "kbz anim\n1\n" + a + "\n";
  struct Case {
    std::string file;
    bool animation;
  };
  for (const Case& c :
       {Case{"walk.kan", true}, Case{"walkkan", true}, Case{"walk.KAN", false}, Case{"walk.kanx", false}}) {
    const std::string path = File(c.file, body);
    Bitmap* b = nullptr;
    const std::string log = Logged([&] { b = CacheBitmap(path.c_str()); });
    EXPECT_EQ(b->frameCount, c.animation ? 1 : 0) << c.file;
    EXPECT_EQ(log.find("(1 frames) ") != std::string::npos, c.animation) << log;
  }
  // A missing description: the name line stays open, the record is returned.
  const std::string missing = dir_.File("gone.kan");
  Bitmap* b = nullptr;
  // The log stops after the name and a space, with no newline.
  EXPECT_EQ(Logged([&] { b = CacheBitmap(missing.c_str()); }), "..caching bitmap '" + missing + "' ");
  EXPECT_STREQ(b->name, missing.c_str());
  EXPECT_EQ(b->frameCount, 0);
}

TEST_F(BitmapCacheTest, SelectFrame) {
  const std::string a = Image("a.png", 2, 1), b = Image("b.png", 3, 1), c = Image("c.png", 4, 1);
  const std::string path = File("run.kan", "kbz anim\n3\n" + a + "\n" + b + "\n" + c + "\n");
  Bitmap* anim = nullptr;
  Logged([&] { anim = CacheBitmap(path.c_str()); });
  ASSERT_EQ(anim->frameCount, 3);
  struct Case {
    int32_t frame;
    int32_t shown;
  };
  // Numbers wrap around the frame count; negative ones count back from the last frame.
  for (const Case k : {Case{0, 0}, Case{2, 2}, Case{7, 1}, Case{3, 0}, Case{-1, 2}, Case{-3, 0}, Case{-4, 2},
                       Case{INT32_MIN, 1}, Case{INT32_MAX, 1}}) {
    SelectFrame(anim, k.frame);
    const Bitmap& f = anim->frames[k.shown];
    EXPECT_EQ(anim->width, f.width) << k.frame;
    EXPECT_EQ(anim->pixels, f.pixels) << k.frame;
    EXPECT_STREQ(anim->name, path.c_str());
    EXPECT_EQ(anim->frameCount, 3);
  }
  // Not an animation, or none at all: nothing happens.
  Bitmap* single = nullptr;
  Logged([&] { single = CacheBitmap(a.c_str()); });
  const Bitmap before = *single;
  SelectFrame(single, 1);
  // A byte comparison shows that SelectFrame changed nothing in a bitmap without frames.
  EXPECT_EQ(std::memcmp(&before, single, sizeof before), 0);
  SelectFrame(nullptr, 1);
}

TEST_F(BitmapCacheTest, SelectFrameShowsAFailedFrameAsEmpty) {
  const std::string a = Image("a.png", 2, 1);
  // The second frame names a file that does not exist, so its frame record stays empty.
  const std::string path = File("gap.kan", "kbz anim\n2\n" + a + "\n" + dir_.File("lost.png") + "\n");
  Bitmap* anim = nullptr;
  Logged([&] { anim = CacheBitmap(path.c_str()); });
  SelectFrame(anim, 1);
  EXPECT_EQ(anim->width, 0);
  EXPECT_EQ(anim->pixels, nullptr);
  SelectFrame(anim, 0);
  EXPECT_EQ(anim->width, 2);
}

TEST_F(BitmapCacheTest, BlankBitmaps) {
  Bitmap* blank = nullptr;
  EXPECT_EQ(Logged([&] { blank = CreateBlankBitmap("canvas", 5, 3); }), "");
  ASSERT_NE(blank->pixels, nullptr);
  EXPECT_EQ(blank->width, 5);
  EXPECT_EQ(blank->height, 3);
  EXPECT_EQ(blank->decoderOwned, 0);
  EXPECT_EQ(blank->hasAlpha, 0);
  // Index 14 is the last of the 5 x 3 pixels.
  blank->pixels[14] = 0x12345678u;  // the whole block is there
  EXPECT_EQ(CreateBlankBitmap("canvas", 100, 100), blank) << "found: the size asked is ignored";
  EXPECT_EQ(blank->width, 5);

  const std::string image = Image("img.png", 2, 2);
  Bitmap* loaded = nullptr;
  Logged([&] { loaded = CacheBitmap(image.c_str()); });
  // A name that already holds a loaded image returns that record, keeping the image's size and
  // ownership.
  EXPECT_EQ(CreateBlankBitmap(image.c_str(), 64, 64), loaded);
  EXPECT_EQ(loaded->width, 2);
  EXPECT_EQ(loaded->decoderOwned, 1);

  // A name whose file failed to load gets a block of its own, keeping its slot.
  const std::string gone = dir_.File("gone.png");
  Bitmap* failed = nullptr;
  Logged([&] { failed = CacheBitmap(gone.c_str()); });
  EXPECT_EQ(CreateBlankBitmap(gone.c_str(), 4, 4), failed);
  EXPECT_EQ(failed->width, 4);
  EXPECT_NE(failed->pixels, nullptr);
  EXPECT_EQ(failed->decoderOwned, 0);
}

TEST_F(BitmapCacheTest, BlankBitmapsOfBadSizeAreRefusedWithOneLine) {
  struct Case {
    int32_t w, h;
  };
  int n = 0;
  // Sizes of 0 or below, past 16384 on either side, and the 16384 x 16384 square are all refused.
  for (const Case c : {Case{0, 5}, Case{5, 0}, Case{-1, 5}, Case{5, -7}, Case{INT32_MIN, INT32_MIN}, Case{16385, 1},
                       Case{1, 16385}, Case{16384, 16384}, Case{INT32_MAX, INT32_MAX}}) {
    const std::string name = "bad" + std::to_string(n++);
    Bitmap* b = nullptr;
    const std::string log = Logged([&] { b = CreateBlankBitmap(name.c_str(), c.w, c.h); });
    EXPECT_EQ(log, "WARN: blank bitmap '" + name + "' refused: bad size " + std::to_string(c.w) + "x" +
                       std::to_string(c.h) + "\n");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name, name.c_str());
    EXPECT_EQ(b->pixels, nullptr);
    EXPECT_EQ(b->width, 0);
    EXPECT_EQ(b->height, 0);
  }
  // The named empty record takes a proper size later.
  Bitmap* b = CreateBlankBitmap("bad0", 2, 2);
  EXPECT_EQ(b, &Cache().bitmaps[0]);
  EXPECT_EQ(b->width, 2);
  EXPECT_NE(b->pixels, nullptr);
}

TEST_F(BitmapCacheTest, FullTableGivesOneLineAndASharedEmptyRecord) {
  // Fills every slot with distinct names, so the next new name cannot be cached.
  for (int i = 0; i < kMaxBitmaps; ++i) CreateBlankBitmap(("slot" + std::to_string(i)).c_str(), 1, 1);
  ASSERT_EQ(Cache().bitmapCount, kMaxBitmaps);
  const std::string image = Image("late.png", 1, 1);
  Bitmap* late = nullptr;
  EXPECT_EQ(Logged([&] { late = CacheBitmap(image.c_str()); }),
            "WARN: bitmap cache full, '" + image + "' not cached\n");
  ASSERT_NE(late, nullptr);
  // The address must fall outside the table, so the record handed out is not any cached slot.
  const auto at = reinterpret_cast<uintptr_t>(late);
  EXPECT_TRUE(at < reinterpret_cast<uintptr_t>(Cache().bitmaps) ||
              at >= reinterpret_cast<uintptr_t>(Cache().bitmaps + kMaxBitmaps))
      << "the shared record lies outside the table";
  EXPECT_EQ(late->pixels, nullptr);
  EXPECT_EQ(late->name, nullptr);
  EXPECT_EQ(FakeDecoder::Get().loads, 0) << "nothing is loaded for a refused request";
  EXPECT_EQ(Cache().bitmapCount, kMaxBitmaps);

  // Whatever a caller scribbles into the shared record is gone at the next hand-out.
  late->width = 99;
  late->frameCount = 5;
  Bitmap* blank = nullptr;
  EXPECT_EQ(Logged([&] { blank = CreateBlankBitmap("more", 8, 8); }), "WARN: bitmap cache full, 'more' not cached\n");
  EXPECT_EQ(blank, late);
  EXPECT_EQ(blank->width, 0);
  EXPECT_EQ(blank->frameCount, 0);
  EXPECT_EQ(blank->pixels, nullptr);
  // With frameCount 0, selecting a frame on the shared record does nothing.
  SelectFrame(blank, 3);
  // Names already cached are still found.
  EXPECT_EQ(CreateBlankBitmap("slot255", 1, 1), &Cache().bitmaps[255]);
  const std::string anim = File("late.kan", "kbz anim\n1\n" + image + "\n");
  // An animation name is refused like any other, before its description is read.
  EXPECT_EQ(Logged([&] { CacheBitmap(anim.c_str()); }), "WARN: bitmap cache full, '" + anim + "' not cached\n");
}

TEST_F(BitmapCacheTest, FlushGivesEveryDecodedImageBackOnce) {
  const std::string a = Image("a.png", 2, 1), b = Image("b.png", 3, 1);
  // The description lists a twice. Both copies are decoded as separate frames, so with the
  // standalone a there are four live blocks, while the missing file adds none and the blank bitmap
  // is not decoder-owned.
  const std::string path = File("pair.kan", "kbz anim\n3\n" + a + "\n" + b + "\n" + a + "\n");
  Logged([&] {
    CacheBitmap(path.c_str());
    CacheBitmap(a.c_str());
    CacheBitmap(dir_.File("missing.png").c_str());
    CreateBlankBitmap("blank", 4, 4);
  });
  EXPECT_EQ(FakeDecoder::Get().live.size(), 4u) << "three frames and one image";
  Bitmap* anim = &Cache().bitmaps[0];
  // Showing frame 1 before the flush checks that the animation's shown pixels are not returned a
  // second time alongside the frames.
  SelectFrame(anim, 1);
  EXPECT_EQ(Logged([] { FlushBitmapCache(); }), "-Bitmap Cache flush\n");
  EXPECT_TRUE(FakeDecoder::Get().live.empty());
  EXPECT_EQ(FakeDecoder::Get().releases, 4);
  EXPECT_EQ(FakeDecoder::Get().badReleases, 0);
  for (int i = 0; i < Cache().bitmapCount; ++i) {
    EXPECT_EQ(Cache().bitmaps[i].name, nullptr);
    EXPECT_EQ(Cache().bitmaps[i].pixels, nullptr);
    EXPECT_EQ(Cache().bitmaps[i].frames, nullptr);
  }
}

TEST(ResourceCache, SharedEmptyRecordsForEveryTable) {
  ClearResourceCache();
  testing::internal::CaptureStdout();
  Cache().soundCount = kMaxSounds;
  SoundEntry* s = TakeSlotOrEmpty(Cache().sounds, &Cache().soundCount, kMaxSounds, "sound", "boom.wav");
  Cache().fontCount = kMaxFonts;
  // A null name is printed as "(null)", and a full table leaves its count unchanged.
  Font* f = TakeSlotOrEmpty(Cache().fonts, &Cache().fontCount, kMaxFonts, "font", nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "WARN: sound cache full, 'boom.wav' not cached\nWARN: font cache full, '(null)' not cached\n");
  ASSERT_NE(s, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(s->sample, nullptr);
  EXPECT_EQ(Cache().soundCount, kMaxSounds);
  EXPECT_EQ(Cache().fontCount, kMaxFonts);
  // This test has no fixture, so it clears the cache itself at the start and the end.
  ClearResourceCache();
}

}  // namespace
}  // namespace kbz
