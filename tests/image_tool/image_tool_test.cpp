// The image decoder module as the host uses it: U_GetInterface, U_LoadImage on files of every supported format,
// U_ReleaseImage; sizes, bits per pixel, the alpha flag and exact R, G, B, A pixels; bad files refused.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <random>

#include "common/png_writer.h"
#include "image_tool/image_fixtures.h"
#include "support/run_host.h"

namespace kbz::test {
namespace {

using tools::PngImage;

// A 3 x 2 picture whose alphas cover the extremes and the middle.
const Rgba kPartialAlpha = {
    255, 0,  0,  0,   0,  255, 0,  1,   0,  0,  255, 127,  //
    10,  20, 30, 128, 40, 50,  60, 254, 70, 80, 90,  255,
};

// Copies the picture and sets every fourth byte, starting at index 3, to 255. This gives the
// expected result for formats that carry no alpha: for example, pixel 1 of kPartialAlpha, with
// alpha 1, comes back as (0, 255, 0, 255).
Rgba Opaque(const Rgba& rgba) {
  Rgba out = rgba;
  for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
  return out;
}

// Keeps the first three bytes of each four-byte pixel, so 24 RGBA bytes become 18 packed R, G, B
// bytes. This is the row layout an RGB PNG expects. The input size must be a multiple of 4.
Rgba DropAlpha(const Rgba& rgba) {
  Rgba out;
  for (size_t i = 0; i < rgba.size(); i += 4) out.insert(out.end(), rgba.begin() + i, rgba.begin() + i + 3);
  return out;
}

// Every test checks in SetUp that the module loaded. The tests then call through Decoder()
// directly, so a null table would be dereferenced if the assertion did not stop the test first.
class ImageDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(Decoder(), nullptr) << "image_tool.dll did not load from " << BinDir(); }

  // Writes the bytes to a file in the test's own directory and returns its path. Loops reuse names
  // such as "case.png", so each call replaces what the previous case wrote.
  std::string Put(const std::string& name, const std::string& bytes) {
    std::filesystem::remove(dir_.File(name));  // a fresh file: cutting an old one short is slow on some disks
    dir_.Write(name, bytes);
    return dir_.File(name);
  }
  // Encodes through the shared PNG writer. An empty encoding is reported under the case name, but
  // the file is still written, so the load that follows fails instead of the test stopping.
  std::string PutPng(const std::string& name, const PngImage& image) {
    const std::string bytes = tools::EncodePng(image);
    EXPECT_FALSE(bytes.empty()) << name;
    return Put(name, bytes);
  }
  // Saves an RGBA picture through an SDL surface of the given format.
  std::string PutSurface(const std::string& name, int width, int height, const Rgba& rgba, Uint32 format,
                         bool jpeg = false) {
    // Wraps the caller's bytes as an RGBA32 surface without copying them. The const_cast is only
    // for the SDL signature. The source surface is freed after the conversion because the
    // converted one is built from it.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), width, height, 32,
                                                             width * 4, SDL_PIXELFORMAT_RGBA32);
    // The target format decides what is saved. BGR24 gives a 24-bit BMP, ARGB8888 a 32-bit BMP
    // with its alpha, and RGB24 is used for JPEG, which has no alpha.
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(source, format, 0);
    const std::string path = dir_.File(name);
    // JPEG is saved at quality 95. Every other format goes through SDL's BMP writer, whatever
    // extension the name has.
    const int result = jpeg ? IMG_SaveJPG(converted, path.c_str(), 95) : SDL_SaveBMP(converted, path.c_str());
    EXPECT_EQ(result, 0) << SDL_GetError();
    SDL_FreeSurface(converted);
    SDL_FreeSurface(source);
    return path;
  }

  // The per-fixture directory that holds every file a test writes.
  TempDir dir_;
};

// Stops at a failed load or null pixels before Pixels() is called, so no copy is taken from an
// image that was never filled. Only the DECODED_HAS_ALPHA bit of flags is compared, so other flag
// bits do not matter. The what label is attached to every failure message.
void ExpectImage(const Decoded& decoded, int width, int height, int bits, bool alpha, const Rgba& pixels,
                 const std::string& what) {
  ASSERT_TRUE(decoded.ok) << what;
  EXPECT_EQ(decoded.image.width, width) << what;
  EXPECT_EQ(decoded.image.height, height) << what;
  EXPECT_EQ(decoded.image.bitsPerPixel, bits) << what;
  EXPECT_EQ(decoded.image.flags & DECODED_HAS_ALPHA, alpha ? DECODED_HAS_ALPHA : 0) << what;
  ASSERT_NE(decoded.image.pixels, nullptr) << what;
  EXPECT_EQ(decoded.Pixels(), pixels) << what;
}

// Later tests call these two slots of the U_GetInterface table directly, so both must be filled.
TEST_F(ImageDecoderTest, InterfaceHasReleaseAndLoadSlots) {
  EXPECT_NE(Decoder()->U_ReleaseImage, nullptr);
  EXPECT_NE(Decoder()->U_LoadImage, nullptr);
}

// Every case is 3 x 2. The expected bits value is samples per pixel times bit depth: RGBA at 8
// gives 32, RGB at 16 gives 48, grey with alpha at 8 gives 16. A palette image reports its index
// depth.
TEST_F(ImageDecoderTest, PngColourTypes) {
  struct Case {
    const char* name;
    PngImage png;
    int bits;
    bool alpha;
    Rgba expected;
  };
  // Builds a 3 x 2 PNG. For palette images, trns holds one alpha per entry, and entries past its
  // end stay opaque. For grey and RGB images, it holds the key samples as big-endian 16-bit
  // values: {0, 40, 0, 50, 0, 60} makes the colour (40, 50, 60) transparent.
  auto png = [](tools::PngColorType type, int depth, std::vector<uint8_t> rows, std::vector<uint8_t> palette = {},
                std::vector<uint8_t> trns = {}) {
    PngImage image;
    image.width = 3;
    image.height = 2;
    image.colorType = type;
    image.bitDepth = depth;
    image.rows = std::move(rows);
    image.palette = std::move(palette);
    image.transparency = std::move(trns);
    return image;
  };
  // Four entries: red, green, blue and (9, 8, 7). The indices use all four; entries 1 and 2 appear
  // twice.
  const std::vector<uint8_t> palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 8, 7};
  const std::vector<uint8_t> indices = {0, 1, 2, 3, 2, 1};
  // The palette expansion of indices 0, 1, 2 / 3, 2, 1, with every alpha 255.
  const Rgba paletteOpaque = {255, 0, 0, 255, 0, 255, 0,   255, 0, 0,   255, 255,
                              9,   8, 7, 255, 0, 0,   255, 255, 0, 255, 0,   255};
  Rgba paletteKeyed = paletteOpaque;  // entry 1 transparent
  // Bytes 7 and 23 are the alphas of pixels 1 and 5, the two pixels with index 1, which trns {255,
  // 0} makes transparent.
  paletteKeyed[7] = paletteKeyed[23] = 0;
  Rgba paletteGraded = paletteOpaque;  // alphas 255, 128, 0, 64 by entry
  // Index 1 (pixels 1 and 5) gets 128, index 2 (pixels 2 and 4, bytes 11 and 19) gets 0, and index
  // 3 (pixel 3, byte 15) gets 64.
  paletteGraded[7] = paletteGraded[23] = 128;
  paletteGraded[11] = paletteGraded[19] = 0;
  paletteGraded[15] = 64;
  const std::vector<uint8_t> rgbRows = DropAlpha(kPartialAlpha);
  std::vector<uint8_t> rgba16;  // each sample as a 16-bit value whose high byte is the 8-bit one
  // The expected result is still kPartialAlpha, so reducing 16 bits to 8 must keep the high byte.
  // The XORed low byte would show up in any pixel where the low byte is taken instead.
  for (uint8_t v : kPartialAlpha) rgba16.insert(rgba16.end(), {v, static_cast<uint8_t>(v ^ 0x5A)});
  Rgba rgbKeyed = Opaque(kPartialAlpha);  // the key is the colour of pixel 4 (40, 50, 60)
  // Byte 19 is the alpha of pixel 4 (bytes 16 to 19), the only pixel whose colour is (40, 50, 60).
  rgbKeyed[19] = 0;
  std::vector<uint8_t> rgb16;  // 16-bit RGB; the key is pixel 4 at full precision, and pixel 0's high bytes are
                               // the key's low bytes (a key compared by its low bytes would hit pixel 0)
  for (size_t i = 0; i < kPartialAlpha.size(); ++i)
    if (i % 4 != 3) rgb16.insert(rgb16.end(), {kPartialAlpha[i], static_cast<uint8_t>(kPartialAlpha[i] ^ 0x5A)});
  // In the interleaved 16-bit rows, indices 0, 2 and 4 are the high bytes of pixel 0's R, G and B.
  // Pixel 0 now shares its high bytes with the key's low bytes but differs as a 16-bit value.
  rgb16[0] = 40 ^ 0x5A, rgb16[2] = 50 ^ 0x5A, rgb16[4] = 60 ^ 0x5A;
  Rgba rgb16Keyed = rgbKeyed;
  // Pixel 0 is expected to keep the colour of its new high bytes and stay opaque.
  rgb16Keyed[0] = 40 ^ 0x5A, rgb16Keyed[1] = 50 ^ 0x5A, rgb16Keyed[2] = 60 ^ 0x5A;
  // The key, high byte then low byte per channel, equals pixel 4's samples in rgb16: bytes 24 and
  // 25 are 40 and 40 ^ 0x5A. So only pixel 4 becomes transparent.
  const std::vector<uint8_t> rgb16Key = {40, 40 ^ 0x5A, 50, 50 ^ 0x5A, 60, 60 ^ 0x5A};

  // In the 4-bit palette case each 3-pixel row takes two bytes, with the last nibble as padding:
  // 0x01, 0x20 gives indices 0, 1, 2. In the 4-bit grey case, samples are scaled by 17, so 5
  // becomes 85, and the key {0, 5} clears exactly those two pixels.
  const Case cases[] = {
      {"rgba partial alpha", png(tools::kPngRgba, 8, kPartialAlpha), 32, true, kPartialAlpha},
      {"rgba 16 bits per sample", png(tools::kPngRgba, 16, rgba16), 64, true, kPartialAlpha},
      {"rgb opaque", png(tools::kPngRgb, 8, rgbRows), 24, false, Opaque(kPartialAlpha)},
      {"rgb with a transparent colour", png(tools::kPngRgb, 8, rgbRows, {}, {0, 40, 0, 50, 0, 60}), 24, true, rgbKeyed},
      {"palette", png(tools::kPngPalette, 8, indices, palette), 8, false, paletteOpaque},
      {"palette with one transparent entry", png(tools::kPngPalette, 8, indices, palette, {255, 0}), 8, true,
       paletteKeyed},
      {"palette with graded alpha", png(tools::kPngPalette, 8, indices, palette, {255, 128, 0, 64}), 8, true,
       paletteGraded},
      {"4-bit palette", png(tools::kPngPalette, 4, {0x01, 0x20, 0x32, 0x10}, palette), 4, false, paletteOpaque},
      {"grey", png(tools::kPngGrey, 8, {0, 100, 255, 1, 2, 3}), 8, false, {0,   0,   0,   255, 100, 100, 100, 255,
                                                                           255, 255, 255, 255, 1,   1,   1,   255,
                                                                           2,   2,   2,   255, 3,   3,   3,   255}},
      {"grey with a transparent grey",
       png(tools::kPngGrey, 8, {0, 100, 255, 1, 100, 3}, {}, {0, 100}),
       8,
       true,
       {0, 0, 0, 255, 100, 100, 100, 0, 255, 255, 255, 255, 1, 1, 1, 255, 100, 100, 100, 0, 3, 3, 3, 255}},
      {"4-bit grey with a transparent grey",
       png(tools::kPngGrey, 4, {0x0F, 0x50, 0x50, 0xF0}, {}, {0, 5}),
       4,
       true,
       {0, 0, 0, 255, 255, 255, 255, 255, 85, 85, 85, 0, 85, 85, 85, 0, 0, 0, 0, 255, 255, 255, 255, 255}},
      {"rgb 16 bits with a transparent colour", png(tools::kPngRgb, 16, rgb16, {}, rgb16Key), 48, true, rgb16Keyed},
      {"grey with alpha",
       png(tools::kPngGreyAlpha, 8, {0, 0, 100, 128, 255, 255, 1, 1, 2, 2, 3, 3}),
       16,
       true,
       {0, 0, 0, 0, 100, 100, 100, 128, 255, 255, 255, 255, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}},
  };
  // Each iteration rewrites case.png. Each Decoded hands its image back at the end of its
  // iteration, before the next load.
  for (const Case& c : cases) {
    Decoded decoded;
    Load(PutPng("case.png", c.png), &decoded);
    ExpectImage(decoded, 3, 2, c.bits, c.alpha, c.expected, c.name);
  }
}

TEST_F(ImageDecoderTest, GifFirstFrameWithAndWithoutTransparentIndex) {
  GifLayout gif;
  gif.width = 3;
  gif.height = 2;
  gif.bits = 2;
  gif.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 200, 100, 50};
  // With bits 2 there are four palette entries, and all of them are used; index 3 appears twice,
  // as pixels 3 and 4.
  gif.indices = {0, 1, 2, 3, 3, 0};
  const Rgba opaque = {255, 0,   0,  255, 0,   255, 0,  255, 0,   0, 255, 255,
                       200, 100, 50, 255, 200, 100, 50, 255, 255, 0, 0,   255};
  {
    Decoded decoded;
    Load(Put("plain.gif", GifBytes(gif)), &decoded);
    // The expected bits per pixel equals the layout's palette index size, 2, not the 32 bits of
    // the expanded output.
    ExpectImage(decoded, 3, 2, 2, false, opaque, "no transparency");
  }
  gif.transparentIndex = 3;
  // A second frame of all index 1 follows the first, but the expected pixels are those of the
  // first frame, so the decoder must return only the first image.
  gif.secondFrame = {1, 1, 1, 1, 1, 1};
  Rgba keyed = opaque;
  // Bytes 15 and 19 are the alphas of pixels 3 and 4, the two pixels that hold the transparent
  // index 3.
  keyed[15] = keyed[19] = 0;
  {
    Decoded decoded;
    Load(Put("keyed.gif", GifBytes(gif)), &decoded);
    ExpectImage(decoded, 3, 2, 2, true, keyed, "transparent index, two frames");
  }
  // A longer image: the literal-only data crosses several clear codes and sub-blocks.
  GifLayout wide;
  wide.width = 200;
  wide.height = 4;
  wide.bits = 1;
  wide.palette = {0, 0, 0, 255, 255, 255};
  Rgba expected;
  for (int i = 0; i < 800; ++i) {
    // The index flips every three pixels along a row, and i / 200 shifts the phase by one per row.
    // For example, i = 200 gives (66 + 1) & 1 = 1, which is white.
    const uint8_t index = static_cast<uint8_t>((i / 3 + i / 200) & 1);
    wide.indices.push_back(index);
    expected.insert(expected.end(), {static_cast<uint8_t>(index * 255), static_cast<uint8_t>(index * 255),
                                     static_cast<uint8_t>(index * 255), 255});
  }
  Decoded decoded;
  Load(Put("wide.gif", GifBytes(wide)), &decoded);
  ExpectImage(decoded, 200, 4, 1, false, expected, "two colours, 800 pixels");
}

// Real LZW data (strings from the table, the table filling up and starting again), interlaced rows and a local
// colour table. The expected pixels come from the indices; the library's own reader must agree on these valid
// files, which checks the fixtures' encoder independently.
TEST_F(ImageDecoderTest, GifCompressionInterlaceAndLocalTable) {
  // Expands indices through a palette with alpha always 255. None of these cases sets
  // transparentIndex, so every pixel is expected opaque.
  auto expand = [](const GifLayout& gif, const std::vector<uint8_t>& palette) {
    Rgba out;
    for (uint8_t index : gif.indices)
      out.insert(out.end(), {palette[index * 3], palette[index * 3 + 1], palette[index * 3 + 2], 255});
    return out;
  };
  std::vector<uint8_t> palette256;
  // Entries (i, 255 - i, i * 3 wrapping at 256) differ from one another, so reading the wrong
  // index shows up as a wrong colour.
  for (int i = 0; i < 256; ++i)
    palette256.insert(palette256.end(),
                      {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3)});
  struct Case {
    const char* name;
    GifLayout gif;
    // A false value skips only the comparison with the library; the module under test must still
    // decode the file.
    bool libraryReads = true;  // the library mishandles interlaced images shorter than 5 rows
  };
  std::vector<Case> cases;
  {
    GifLayout noisy;  // nearly one code per pixel: the table fills and is cleared several times
    noisy.width = noisy.height = 128;
    noisy.bits = 8;
    noisy.palette = palette256;
    noisy.compress = true;
    uint32_t state = 12345;
    for (int i = 0; i < 128 * 128; ++i) {
      // A fixed-seed linear congruential sequence. Its top 8 bits serve as indices, so the file is
      // identical on every run yet compresses poorly.
      state = state * 1103515245u + 12345u;
      noisy.indices.push_back(static_cast<uint8_t>(state >> 24));
    }
    cases.push_back({"noisy, table refilled", noisy});
  }
  {
    GifLayout runs;  // long runs: strings of growing length, including codes defined by their own use
    runs.width = 100;
    runs.height = 40;
    runs.bits = 2;
    runs.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 250, 250, 250};
    runs.compress = true;
    // Where the divisor 1 + i % 7 + i / 300 is large, the quotient changes slowly, which gives
    // repeated indices. The & 3 keeps every value inside the four-entry palette.
    for (int i = 0; i < 100 * 40; ++i) runs.indices.push_back(static_cast<uint8_t>((i / (1 + i % 7 + i / 300)) & 3));
    cases.push_back({"runs", runs});
  }
  {
    GifLayout interlaced;
    interlaced.width = 5;
    interlaced.height = 11;
    interlaced.bits = 4;
    // 48 bytes make 16 entries, as 4-bit indices need.
    interlaced.palette.assign(palette256.begin(), palette256.begin() + 48);
    interlaced.compress = true;
    interlaced.interlaced = true;
    // With width 5, row y holds index y, so a row placed by the wrong interlace pass shows the
    // wrong colour. Eleven rows reach all four passes: rows 0 and 8, then 4, then 2, 6 and 10,
    // then the odd rows.
    for (int i = 0; i < 55; ++i) interlaced.indices.push_back(static_cast<uint8_t>(i / 5));
    cases.push_back({"interlaced, 11 rows", interlaced});
    interlaced.compress = false;
    interlaced.height = 3;
    // The first 15 indices are rows 0 to 2, stored in pass order as row 0, row 2, then row 1.
    interlaced.indices.resize(15);
    cases.push_back({"interlaced, 3 rows, literal codes", interlaced, false});
  }
  {
    GifLayout local;
    local.width = 4;
    local.height = 1;
    local.bits = 2;
    local.palette = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    // The local table differs from the global one in every entry, and the expected pixels come
    // from the local table, so decoding with the global table fails.
    local.localPalette = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    local.indices = {3, 2, 1, 0};
    local.compress = true;
    cases.push_back({"local colour table", local});
  }
  for (const Case& c : cases) {
    const std::string path = Put("case.gif", GifBytes(c.gif));
    const Rgba expected = expand(c.gif, c.gif.localPalette.empty() ? c.gif.palette : c.gif.localPalette);
    Decoded decoded;
    Load(path, &decoded);
    ExpectImage(decoded, c.gif.width, c.gif.height, c.gif.bits, false, expected, c.name);
    if (!c.libraryReads) continue;

    // SDL_image decodes the same file as a reference. After conversion to RGBA32, each row is
    // copied using pitch, because surface rows may be padded past width * 4 bytes.
    SDL_Surface* reference = IMG_Load(path.c_str());
    ASSERT_NE(reference, nullptr) << c.name << ": " << IMG_GetError();
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(reference, SDL_PIXELFORMAT_RGBA32, 0);
    Rgba library;
    for (int y = 0; y < rgba->h; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
      library.insert(library.end(), row, row + rgba->w * 4);
    }
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(reference);
    EXPECT_EQ(library, expected) << c.name << ": the fixture's encoder disagrees with the library";
  }
}

TEST_F(ImageDecoderTest, BmpDepths) {
  // The four results live until the test ends, and each is released by its destructor.
  Decoded bmp24, bmp32, top, bottom;
  Load(PutSurface("24.bmp", 3, 2, kPartialAlpha, SDL_PIXELFORMAT_BGR24), &bmp24);
  ExpectImage(bmp24, 3, 2, 24, false, Opaque(kPartialAlpha), "24-bit");
  // ARGB8888 keeps the source alphas in the file, so this case expects 32 bits, the alpha flag and
  // kPartialAlpha unchanged.
  Load(PutSurface("32.bmp", 3, 2, kPartialAlpha, SDL_PIXELFORMAT_ARGB8888), &bmp32);
  ExpectImage(bmp32, 3, 2, 32, true, kPartialAlpha, "32-bit with alpha");
  // A negative height stores the rows top first. Both orientations must decode to the same
  // top-first pixels.
  Load(Put("top.bmp", Bmp24Bytes(3, -2, kPartialAlpha)), &top);
  ExpectImage(top, 3, 2, 24, false, Opaque(kPartialAlpha), "rows stored top first");
  Load(Put("bottom.bmp", Bmp24Bytes(3, 2, kPartialAlpha)), &bottom);
  ExpectImage(bottom, 3, 2, 24, false, Opaque(kPartialAlpha), "rows stored bottom first");

  // Palette images: written by the library, and run-length coded by hand.
  const SDL_Color colours[3] = {{10, 20, 30, 255}, {200, 100, 0, 255}, {0, 0, 255, 255}};
  const Rgba indexed = {10,  20,  30, 255, 10,  20,  30, 255, 10, 20, 30,  255,  //
                        200, 100, 0,  255, 200, 100, 0,  255, 0,  0,  255, 255};
  // The surface pitch can exceed 3 bytes, so each row of indices is copied at its own pitch
  // offset.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 8, SDL_PIXELFORMAT_INDEX8);
  ASSERT_NE(surface, nullptr);
  SDL_SetPaletteColors(surface->format->palette, colours, 0, 3);
  const uint8_t indices[2][3] = {{0, 0, 0}, {1, 1, 2}};
  for (int y = 0; y < 2; ++y) std::memcpy(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch, indices[y], 3);
  ASSERT_EQ(SDL_SaveBMP(surface, dir_.File("8.bmp").c_str()), 0);
  SDL_FreeSurface(surface);
  Decoded bmp8;
  Load(dir_.File("8.bmp"), &bmp8);
  ExpectImage(bmp8, 3, 2, 8, false, indexed, "8-bit palette");

  // Takes the 54 header bytes (a 14-byte file header plus the 40-byte info header) of a valid 3 x
  // 2 file and patches them. Byte 10 is the pixel data offset, 28 the bits per pixel, 30 the
  // compression and 46 the colours used.
  std::string rle = Bmp24Bytes(3, 2, Rgba(24, 0)).substr(0, 54);
  rle[10] = 54 + 12;  // pixels after a three-colour palette
  rle[28] = 8;
  rle[30] = 1;  // run-length, 8 bits
  rle[46] = 3;
  // Each palette entry is written as B, G, R, 0: three entries make the 12 bytes counted in the
  // data offset.
  for (const SDL_Color& c : colours) rle += {static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r), 0};
  // The length 10 is given explicitly because the data contains zero bytes, which would end the
  // string early. Rows are stored bottom first, so the first line coded is the picture's lower
  // row.
  rle += std::string(
      "\x02\x01\x01\x02\0\0"  // bottom row: two of colour 1, one of colour 2, end of line
      "\x03\0\0\x01",         // top row: three of colour 0, end of bitmap
      10);
  Decoded rle8;
  Load(Put("rle.bmp", rle), &rle8);
  ExpectImage(rle8, 3, 2, 8, false, indexed, "8-bit run-length");
}

TEST_F(ImageDecoderTest, TgaVariants) {
  // Converts RGBA into TGA file order, B, G, R, with A appended only when alpha is true.
  auto bgr = [](const Rgba& rgba, bool alpha) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < rgba.size(); i += 4) {
      out.insert(out.end(), {rgba[i + 2], rgba[i + 1], rgba[i]});
      if (alpha) out.push_back(rgba[i + 3]);
    }
    return out;
  };
  // Repeated colours so that run-length packets of several pixels occur.
  const Rgba runs = {1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255, 9, 9, 9, 255, 9, 9, 9, 255, 7, 6, 5, 255};
  struct Case {
    const char* name;
    TgaLayout layout;
    int bits;
    bool alpha;
    Rgba expected;
  };
  auto tga = [](int type, bool rle, int depth, bool topDown, std::vector<uint8_t> pixels,
                std::vector<uint8_t> map = {}) {
    TgaLayout layout;
    layout.type = type;
    layout.runLength = rle;
    layout.depth = depth;
    layout.topDown = topDown;
    layout.width = 3;
    layout.height = 2;
    layout.pixels = std::move(pixels);
    layout.colorMap = std::move(map);
    return layout;
  };
  // The colour map is stored as B, G, R, so entry 0, (0, 0, 255), decodes as red. The indices 0,
  // 1, 2 / 2, 1, 0 select each entry twice.
  const Case cases[] = {
      {"24-bit bottom first", tga(2, false, 24, false, bgr(kPartialAlpha, false)), 24, false, Opaque(kPartialAlpha)},
      {"24-bit top first", tga(2, false, 24, true, bgr(kPartialAlpha, false)), 24, false, Opaque(kPartialAlpha)},
      {"32-bit with alpha", tga(2, false, 32, true, bgr(kPartialAlpha, true)), 32, true, kPartialAlpha},
      {"24-bit run-length", tga(2, true, 24, false, bgr(runs, false)), 24, false, runs},
      {"32-bit run-length", tga(2, true, 32, true, bgr(kPartialAlpha, true)), 32, true, kPartialAlpha},
      {"colour-mapped",
       tga(1, false, 8, true, {0, 1, 2, 2, 1, 0}, {0, 0, 255, 0, 255, 0, 255, 0, 0}),
       8,
       false,
       {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    const std::string bytes = TgaBytes(c.layout);
    // Both names must give the same result, so recognising a TGA file cannot depend on the .tga
    // suffix.
    for (const char* name : {"case.tga", "case_without_extension"}) {
      Decoded decoded;
      Load(Put(name, bytes), &decoded);
      ExpectImage(decoded, 3, 2, c.bits, c.alpha, c.expected, std::string(c.name) + " as " + name);
    }
  }
}

TEST_F(ImageDecoderTest, JpegDecodesCloseToTheSource) {
  // Four flat quadrants; compare away from the edges, where the compression keeps colours close.
  constexpr int kSide = 32;
  const uint8_t colours[4][3] = {{220, 30, 30}, {30, 200, 40}, {20, 40, 210}, {240, 240, 240}};
  Rgba source;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      // The quadrant index is twice the lower-half flag plus the right-half flag. For example, x =
      // 20, y = 5 selects colour 1, green.
      const uint8_t* c = colours[(y >= kSide / 2) * 2 + (x >= kSide / 2)];
      source.insert(source.end(), {c[0], c[1], c[2], 255});
    }
  Decoded decoded;
  // The source is saved from an RGB24 surface, so the decoded image must report 24 bits and no
  // alpha flag.
  Load(PutSurface("quad.jpg", kSide, kSide, source, SDL_PIXELFORMAT_RGB24, true), &decoded);
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.image.width, kSide);
  EXPECT_EQ(decoded.image.height, kSide);
  EXPECT_EQ(decoded.image.bitsPerPixel, 24);
  EXPECT_EQ(decoded.image.flags & DECODED_HAS_ALPHA, 0);
  const Rgba pixels = decoded.Pixels();
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const size_t at = (static_cast<size_t>(y) * kSide + x) * 4;
      ASSERT_EQ(pixels[at + 3], 255) << x << "," << y;
      // Only pixels 4 to 11 within each 16-pixel quadrant are compared, at least four pixels from
      // any colour edge, with a tolerance of 12 per channel. Alpha is checked at every pixel.
      const bool inner = (x % 16) >= 4 && (x % 16) < 12 && (y % 16) >= 4 && (y % 16) < 12;
      if (!inner) continue;
      for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(pixels[at + ch], source[at + ch], 12) << x << "," << y;
    }
}

// Each valid file cut short anywhere in its header or image data is refused.
TEST_F(ImageDecoderTest, RefusesTruncatedFiles) {
  // Large enough that the files are bigger than the header reader's buffer and half a file is well inside the
  // image data.
  constexpr int kSide = 128;
  // The channels are derived from i and wrap at 256, so neighbouring pixels differ. The picture
  // holds 128 * 128 * 4 = 65536 bytes.
  Rgba big;
  for (int i = 0; i < kSide * kSide; ++i)
    big.insert(big.end(), {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i >> 3), static_cast<uint8_t>(i * 13),
                           static_cast<uint8_t>(i)});
  PngImage png;
  png.width = png.height = kSide;
  png.rows = big;
  GifLayout gif;
  gif.width = gif.height = kSide;
  gif.bits = 8;
  // Indices are i * 31 mod 256. All 256 palette entries (768 bytes) are the same colour, since
  // only the file structure matters here.
  for (int i = 0; i < kSide * kSide; ++i) gif.indices.push_back(static_cast<uint8_t>(i * 31));
  gif.palette.resize(768, 90);
  TgaLayout tga;
  tga.width = tga.height = kSide;
  tga.depth = 32;
  tga.pixels = big;
  TgaLayout tgaRle = tga;
  tgaRle.runLength = true;

  struct Case {
    const char* name;
    std::string bytes;
    size_t dataEnd;  // end of the image data: what follows is only a trailer
  };
  std::vector<Case> cases = {
      {"png", tools::EncodePng(png), 0},
      {"gif", GifBytes(gif), 0},
      {"tga", TgaBytes(tga), 0},
      {"tga run-length", TgaBytes(tgaRle), 0},
      {"bmp", Bmp24Bytes(kSide, kSide, big), 0},
      {"jpeg", ReadFile(PutSurface("src.jpg", kSide, kSide, big, SDL_PIXELFORMAT_RGB24, true)), 0},
  };
  // A PNG ends with the 12-byte IEND chunk. dataEnd is where IEND starts, so cutting at dataEnd -
  // 1 removes the last CRC byte of the final data chunk.
  cases[0].dataEnd = cases[0].bytes.size() - 12;  // IEND
  cases[1].dataEnd = cases[1].bytes.size() - 1;   // trailer byte
  // Nothing follows the image data in these files, so the last cut drops the final data byte.
  for (size_t i = 2; i < cases.size(); ++i) cases[i].dataEnd = cases[i].bytes.size();

  for (const Case& c : cases) {
    {
      // Each whole file must decode first, so a refused cut can only be blamed on the cut itself.
      Decoded whole;
      Load(Put("whole", c.bytes), &whole);
      ASSERT_TRUE(whole.ok) << c.name << " fixture must be valid";
    }
    // The cuts are: an empty file, two points inside the first header bytes, half the file, and
    // one byte before the end of the data.
    for (size_t cut : {size_t{0}, size_t{10}, size_t{20}, c.bytes.size() / 2, c.dataEnd - 1}) {
      Decoded decoded;
      Load(Put("cut", c.bytes.substr(0, cut)), &decoded);
      EXPECT_FALSE(decoded.ok) << c.name << " cut at " << cut << " of " << c.bytes.size();
    }
  }
}

TEST_F(ImageDecoderTest, RefusesCorruptAndMissingFiles) {
  PngImage png;
  png.width = png.height = 8;
  png.colorType = tools::kPngRgb;
  png.rows.assign(8 * 8 * 3, 77);
  const std::string good = tools::EncodePng(png);
  // The IDAT length sits at byte 33: the signature is 8 bytes, and IHDR takes 4 length + 4 type +
  // 13 data + 4 CRC = 25. The chunk type follows at 37.
  const size_t idat = 33;  // signature 8 + IHDR 25
  ASSERT_EQ(good.substr(idat + 4, 4), "IDAT");

  std::string badCrc = good;
  // IDAT data starts at idat + 8, so this byte is inside the zlib stream, and the stored CRC no
  // longer matches.
  badCrc[idat + 10] ^= 0x55;
  std::string badDeflate = badCrc;  // same damage with a matching CRC: the zlib stream itself is wrong
  // Recomputing the CRC leaves the damaged deflate data as the only fault.
  FixPngChunkCrc(badDeflate, idat);
  std::string badDepth = good;  // RGB at 4 bits per sample does not exist
  // Byte 24 is the IHDR bit depth: 8 signature + 4 length + 4 type + 4 width + 4 height. The IHDR
  // CRC is recomputed, so only the depth is wrong.
  badDepth[24] = 4;
  FixPngChunkCrc(badDepth, 8);

  GifLayout gifLayout;
  gifLayout.width = gifLayout.height = 2;
  gifLayout.palette = {0, 0, 0, 255, 255, 255};
  gifLayout.indices = {0, 1, 1, 0};
  std::string gifBadBlock = GifBytes(gifLayout);
  // The 6-byte header, 7-byte screen descriptor and 12-byte palette (3 << 2 bytes for bits 2) come
  // first. With no transparency there is no extension block, so byte 25 is where the image
  // descriptor should begin.
  gifBadBlock[6 + 7 + 12] = 0x7E;  // where the image descriptor should start

  std::string bmpBadDepth = Bmp24Bytes(2, 2, Rgba(16, 1));
  // Byte 28 is the bits-per-pixel field, 14 bytes into the info header.
  bmpBadDepth[28] = 7;

  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"png with a wrong chunk CRC", badCrc},
      {"png with a broken deflate stream", badDeflate},
      {"png with an impossible bit depth", badDepth},
      {"gif with an unknown block", gifBadBlock},
      {"bmp with 7 bits per pixel", bmpBadDepth},
      {"empty file", ""},
      {"plain text", "this is not an image at all, only words\r\n"},
      {"png signature only", good.substr(0, 8)},
  };
  for (const Case& c : cases) {
    Decoded decoded;
    Load(Put("corrupt", c.bytes), &decoded);
    EXPECT_FALSE(decoded.ok) << c.name;
  }
  // Three paths, each expected to be refused: a file that does not exist, the directory itself,
  // and a bare name with no directory.
  for (const std::string& path : {dir_.File("missing.png"), dir_.path(), std::string("KBZ_FRAME_BUFFER")}) {
    Decoded decoded;
    Load(path, &decoded);
    EXPECT_FALSE(decoded.ok) << path;
  }
  // Calls made directly with a null path or a null output record must report failure.
  DecodedImage image{};
  EXPECT_FALSE(Decoder()->U_LoadImage(&image, nullptr));
  EXPECT_FALSE(Decoder()->U_LoadImage(nullptr, dir_.File("missing.png").c_str()));
}

// Exactly 16384 is accepted; one more in either dimension is refused, in every format.
TEST_F(ImageDecoderTest, SizeLimit) {
  // One byte per pixel of grey, so a 16384 x 1 image needs only 16 KiB of rows.
  auto pngOf = [](int width, int height) {
    PngImage png;
    png.width = width;
    png.height = height;
    png.colorType = tools::kPngGrey;
    png.rows.assign(static_cast<size_t>(width) * height, 128);
    return tools::EncodePng(png);
  };
  // A screen size of -1 means the image's own size. Giving it separately lets one case claim a
  // 65535-square screen around a 2 x 2 image.
  auto gifOf = [](int width, int height, int screenWidth, int screenHeight) {
    GifLayout gif;
    gif.width = width;
    gif.height = height;
    gif.screenWidth = screenWidth;
    gif.screenHeight = screenHeight;
    gif.palette = {0, 0, 0, 255, 255, 255};
    gif.indices.assign(static_cast<size_t>(width) * height, 1);
    return GifBytes(gif);
  };
  auto tgaOf = [](int width, int height) {
    TgaLayout tga;
    tga.width = width;
    tga.height = height;
    tga.pixels.assign(static_cast<size_t>(width) * height * 3, 40);
    return TgaBytes(tga);
  };
  auto bmpOf = [](int width, int height) {
    // std::abs gives negative heights, which store rows top first, the right number of pixel
    // bytes.
    return Bmp24Bytes(width, height, Rgba(static_cast<size_t>(width) * std::abs(height) * 4, 60));
  };
  std::string bmpMinHeight = bmpOf(1, 1);
  // Bytes 22 to 25 hold the height, little-endian. Only the top byte is 0x80, giving INT32_MIN,
  // whose magnitude has no positive int value.
  for (int i = 0; i < 4; ++i) bmpMinHeight[22 + i] = static_cast<char>(i == 3 ? 0x80 : 0);  // INT32_MIN

  const std::string jpeg = ReadFile(PutSurface("small.jpg", 8, 8, Rgba(256, 200), SDL_PIXELFORMAT_RGB24, true));
  // After the FF C0 marker come a 2-byte length and a 1-byte precision. The height is at +5 and +6
  // and the width at +7 and +8, both big-endian.
  const size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // The rest of the file is still the 8 x 8 image, so only the size claimed in the frame header
  // differs.
  auto jpegClaiming = [&](int width, int height) {
    std::string bytes = jpeg;
    bytes[sof + 5] = static_cast<char>(height >> 8), bytes[sof + 6] = static_cast<char>(height);
    bytes[sof + 7] = static_cast<char>(width >> 8), bytes[sof + 8] = static_cast<char>(width);
    return bytes;
  };

  struct Case {
    const char* name;
    std::string bytes;
    bool accepted;
  };
  const Case cases[] = {
      {"png 16384 wide", pngOf(16384, 1), true},
      {"png 16384 high", pngOf(1, 16384), true},
      {"png 16385 wide", pngOf(16385, 1), false},
      {"png 16385 high", pngOf(1, 16385), false},
      {"gif 16384 wide", gifOf(16384, 1, -1, -1), true},
      {"gif 16385 wide", gifOf(16385, 1, -1, -1), false},
      {"gif screen 65535 square around a small image", gifOf(2, 2, 65535, 65535), false},
      {"tga 16384 high", tgaOf(1, 16384), true},
      {"tga 16385 wide", tgaOf(16385, 1), false},
      {"bmp 16384 wide", bmpOf(16384, 1), true},
      {"bmp 16385 high", bmpOf(1, 16385), false},
      {"bmp 16385 high, rows top first", bmpOf(1, -16385), false},
      {"bmp height INT32_MIN", bmpMinHeight, false},
      {"jpeg claiming 16385 wide", jpegClaiming(16385, 8), false},
      {"jpeg claiming 0 high", jpegClaiming(8, 0), false},
  };
  for (const Case& c : cases) {
    Decoded decoded;
    Load(Put("sized", c.bytes), &decoded);
    EXPECT_EQ(decoded.ok, c.accepted) << c.name;
  }
}

// Headers within the size limit whose data cannot fill the image are refused before the library allocates
// the picture: the process's peak memory does not grow by anything like a 16384 x 16384 image.
TEST_F(ImageDecoderTest, HostileHeadersAllocateNothingLarge) {
  constexpr int kSide = 16384;
  PngImage tiny;
  tiny.width = tiny.height = 1;
  tiny.colorType = tools::kPngRgba;
  tiny.rows.assign(4, 1);
  std::string png = tools::EncodePng(tiny);
  // IHDR width starts at byte 16 and height at 20. The single pixel of IDAT data stays, so the
  // data cannot fill the claimed size.
  PutU32BE(png, 16, kSide);
  PutU32BE(png, 20, kSide);
  FixPngChunkCrc(png, 8);

  std::string bmp = Bmp24Bytes(1, 1, Rgba(4, 9));
  // Width (bytes 18 to 21) and height (22 to 25) are both set little-endian to 16384, with only
  // the 1 x 1 pixel data behind them.
  for (int i = 0; i < 4; ++i) bmp[18 + i] = bmp[22 + i] = static_cast<char>((kSide >> (8 * i)) & 0xFF);

  // A run-length bitmap that ends at once: valid codes, a few bytes for the whole area.
  std::string bmpRle = bmp.substr(0, 54);
  // 62 is 54 header bytes plus two palette entries of four bytes each.
  bmpRle[10] = 62;                                     // pixels after a two-colour palette
  bmpRle[28] = 8;                                      // 8 bits per pixel
  bmpRle[30] = 1;                                      // run-length, 8 bits
  bmpRle[46] = 2;                                      // colours used
  bmpRle += std::string("\0\0\0\0\xFF\xFF\xFF\0", 8);  // palette
  bmpRle += std::string("\0\x01", 2);                  // end of bitmap

  TgaLayout tga;
  tga.width = tga.height = 1;
  tga.depth = 32;
  tga.runLength = true;
  tga.pixels = {1, 2, 3, 4};
  std::string tgaRle = TgaBytes(tga);
  // TGA width (bytes 12 and 13) and height (14 and 15) are little-endian: 16384 is 0x4000, so the
  // low byte is 0 and the high byte 0x40.
  tgaRle[12] = tgaRle[14] = 0, tgaRle[13] = tgaRle[15] = static_cast<char>(kSide >> 8);
  // 0xFF is a run-length packet of 128 copies of the one B, G, R, A pixel that follows.
  tgaRle.append("\xFF\x01\x02\x03\x04", 5);  // one more run of 128: far from 16384 x 16384 pixels

  GifLayout gifLayout;
  gifLayout.width = gifLayout.height = 1;
  gifLayout.palette = {0, 0, 0, 255, 255, 255};
  gifLayout.indices = {1};
  std::string gif = GifBytes(gifLayout);
  const size_t descriptor = 6 + 7 + 12;
  // The screen size (bytes 6 to 9) and the descriptor's width and height (offsets 5 to 8) are all
  // set little-endian to 0x4000.
  gif[6] = gif[8] = gif[descriptor + 5] = gif[descriptor + 7] = 0;
  gif[7] = gif[9] = gif[descriptor + 6] = gif[descriptor + 8] = static_cast<char>(kSide >> 8);

  // A complete small JPEG whose frame header claims the full size.
  std::string jpeg = ReadFile(PutSurface("small.jpg", 8, 8, Rgba(256, 200), SDL_PIXELFORMAT_RGB24, true));
  const size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // Height and width are both set big-endian to 0x4000 = 16384.
  jpeg[sof + 5] = jpeg[sof + 7] = static_cast<char>(kSide >> 8);
  jpeg[sof + 6] = jpeg[sof + 8] = 0;

  // ru_maxrss is the process's peak resident size, in kilobytes on Linux. The bound of 64 * 1024
  // is 64 MiB, while one 16384 x 16384 RGBA image needs 1 GiB.
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  // The pairs hold references to the strings above, which outlive the loop.
  for (const auto& [name, bytes] : {std::pair<const char*, const std::string&>{"png", png},
                                    {"bmp", bmp},
                                    {"bmp run-length", bmpRle},
                                    {"tga run-length", tgaRle},
                                    {"gif", gif},
                                    {"jpeg", jpeg}}) {
    Decoded decoded;
    Load(Put("hostile", bytes), &decoded);
    EXPECT_FALSE(decoded.ok) << name;
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "peak memory grew by kilobytes";
}

// Valid files of every format with random bytes damaged or the end cut off: whatever the result, no crash, and
// a success has sane sizes and a full pixel array (the sanitizer builds check every byte is readable).
TEST_F(ImageDecoderTest, SurvivesRandomDamage) {
  Rgba pixels;
  for (int i = 0; i < 20 * 12; ++i)
    pixels.insert(pixels.end(), {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i / 2),
                                 static_cast<uint8_t>(i * 11)});
  PngImage rgba;
  rgba.width = 20;
  rgba.height = 12;
  rgba.rows = pixels;
  // The copy keeps the 20 x 12 size, with 240 one-byte indices all set to 1 and two palette
  // entries. trns {0} makes entry 0 transparent.
  PngImage palette = rgba;
  palette.colorType = tools::kPngPalette;
  palette.rows.assign(240, 1);
  palette.palette = {1, 2, 3, 4, 5, 6};
  palette.transparency = {0};
  GifLayout gif;
  gif.width = 20;
  gif.height = 12;
  gif.bits = 3;
  // Indices cycle through 0 to 7 for the 3-bit palette of eight identical entries, and index 2 is
  // transparent.
  for (int i = 0; i < 240; ++i) gif.indices.push_back(static_cast<uint8_t>(i % 8));
  gif.palette.assign(24, 70);
  gif.transparentIndex = 2;
  TgaLayout tga;
  tga.width = 20;
  tga.height = 12;
  tga.depth = 32;
  tga.runLength = true;
  tga.pixels = pixels;
  const std::string fixtures[] = {
      tools::EncodePng(rgba),
      tools::EncodePng(palette),
      GifBytes(gif),
      TgaBytes(tga),
      Bmp24Bytes(20, 12, pixels),
      ReadFile(PutSurface("damage.jpg", 20, 12, pixels, SDL_PIXELFORMAT_RGB24, true)),
  };
  // A fixed seed makes every round reproducible; a failure message prints the seed and the round.
  const uint32_t seed = 20240611;
  std::mt19937 random(seed);
  for (const std::string& fixture : fixtures) {
    for (int round = 0; round < 400; ++round) {
      std::string bytes = fixture;
      // Each round applies one to six damages: a flipped bit, a random byte, a byte set to 0xFF or
      // 0x00, or a cut.
      const int damages = 1 + static_cast<int>(random() % 6);
      for (int d = 0; d < damages; ++d) {
        const size_t at = random() % bytes.size();
        switch (random() % 4) {
          case 0:
            bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
            break;
          case 1:
            bytes[at] = static_cast<char>(random());
            break;
          case 2:
            bytes[at] = static_cast<char>(random() % 2 ? 0xFF : 0x00);
            break;
          default:
            // A cut keeps at least one byte, so the next random() % bytes.size() never divides by
            // zero.
            bytes.resize(at > 0 ? at : 1);
            break;
        }
      }
      Decoded decoded;
      Load(Put("damaged", bytes), &decoded);
      // Refusing a damaged file is an acceptable result; only successes are checked.
      if (!decoded.ok) continue;
      ASSERT_GE(decoded.image.width, 1) << "seed " << seed << " round " << round;
      ASSERT_LE(decoded.image.width, 16384);
      ASSERT_GE(decoded.image.height, 1);
      ASSERT_LE(decoded.image.height, 16384);
      ASSERT_NE(decoded.image.pixels, nullptr);
      const Rgba copy = decoded.Pixels();  // reads every byte
      // The copy must cover width * height * 4 bytes; for the undamaged 20 x 12 size, that is 960.
      EXPECT_EQ(copy.size(), static_cast<size_t>(decoded.image.width) * decoded.image.height * 4);
    }
  }
}

TEST_F(ImageDecoderTest, ReleaseAcceptsNullPixelsAndClearsThePointer) {
  DecodedImage empty{};
  // Releasing a zeroed record and releasing a null record must both return normally.
  Decoder()->U_ReleaseImage(&empty);
  Decoder()->U_ReleaseImage(nullptr);

  PngImage png;
  png.width = png.height = 1;
  png.rows = {1, 2, 3, 4};
  Decoded decoded;
  Load(PutPng("one.png", png), &decoded);
  ASSERT_TRUE(decoded.ok);
  DecodedImage scratch{};  // the cache flush hands back a record in which only pixels is set
  scratch.pixels = decoded.image.pixels;
  // ok is cleared so the Decoded destructor does not hand the same pixels back a second time after
  // scratch releases them.
  decoded.ok = false;
  Decoder()->U_ReleaseImage(&scratch);
  // A release clears the pixels field of the record it was given.
  EXPECT_EQ(scratch.pixels, nullptr);
}

}  // namespace
}  // namespace kbz::test
