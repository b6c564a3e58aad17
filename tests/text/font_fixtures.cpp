// Fixtures of the font and text tests.
#include "font_fixtures.h"

#include <cstdlib>
#include <cstring>

#include "resources/image_decoder.h"

namespace kbz::test {

namespace {

// Both write the low byte first: Put16(0x1234) appends 0x34, then 0x12.
void Put16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}
void Put32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Shared by FakeLoad, FakeRelease and Decoding; InstallFakeDecoder resets it.
FakeDecoder g_fake;

bool FakeLoad(DecodedImage* image, const char* path) {
  // Every call is recorded, a null path as "(null)" but looked up as ""; loads counts only
  // successful calls.
  g_fake.asked.push_back(path != nullptr ? path : "(null)");
  auto it = g_fake.images.find(path != nullptr ? path : "");
  if (it == g_fake.images.end()) return false;
  const FakeImage& fake = it->second;
  *image = DecodedImage{};
  image->bitsPerPixel = 32;
  image->width = fake.width;
  image->height = fake.height;
  image->flags = DECODED_HAS_ALPHA;
  if (!fake.nullPixels) {
    // The extra byte keeps the allocation non-empty even for an empty rgba, so a zero-sized image
    // still hands over a buffer unless nullPixels is set.
    image->pixels = static_cast<uint8_t*>(std::malloc(fake.rgba.size() + 1));
    if (!fake.rgba.empty()) std::memcpy(image->pixels, fake.rgba.data(), fake.rgba.size());
  }
  ++g_fake.loads;
  return true;
}

void FakeRelease(DecodedImage* image) {
  // Counted on every call, whether or not pixels is null.
  ++g_fake.releases;
  std::free(image->pixels);
  image->pixels = nullptr;
}

ImageDecoder g_interface{nullptr, FakeRelease, FakeLoad};

}  // namespace

std::string BinaryFontBytes(const BinaryFontLayout& layout) {
  // The layout is the 11-character magic, 0x7F, the description and a zero byte, then baseline,
  // pixel size and line height as 32 bits each, and the 256-byte char map. Then come 256 entries
  // of 10 bytes (8 in version 1, without offsetX), each followed by its pixels. With "test font",
  // the header fields start at byte 22.
  std::string out = layout.version == 1 ? "KBZ_Font_v1" : "KBZ_Font_v2";
  out.push_back('\x7f');
  out += layout.description;
  out.push_back('\0');
  Put32(&out, static_cast<uint32_t>(layout.baseline));
  Put32(&out, static_cast<uint32_t>(layout.pixelSize));
  Put32(&out, static_cast<uint32_t>(layout.lineHeight));
  out.append(reinterpret_cast<const char*>(layout.charMap), 256);
  for (int c = 0; c < 256; ++c) {
    auto it = layout.glyphs.find(c);
    const GlyphEntry g = it != layout.glyphs.end() ? it->second : GlyphEntry{};
    Put16(&out, static_cast<uint16_t>(g.offsetY));
    if (layout.version != 1) Put16(&out, static_cast<uint16_t>(g.offsetX));
    Put16(&out, static_cast<uint16_t>(g.storedAdvance));
    Put16(&out, g.width);
    Put16(&out, g.height);
    // The pixels vector is written as it stands, unchecked against width * height, so a test can
    // declare sides the file does not hold.
    if (g.width != 0 && g.height != 0)
      for (uint32_t p : g.pixels) Put32(&out, p);
  }
  return out;
}

GlyphEntry SolidGlyph(uint16_t width, uint16_t height, uint32_t base) {
  GlyphEntry g;
  g.width = width;
  g.height = height;
  for (uint32_t i = 0; i < static_cast<uint32_t>(width) * height; ++i) g.pixels.push_back(base + i);
  return g;
}

FakeImage MarkerImage(int32_t width, int32_t height, const std::vector<int32_t>& markers) {
  FakeImage image;
  image.width = width;
  image.height = height;
  // x and y are stored in bytes, so coordinates above 255 wrap in R and G.
  image.rgba.resize(static_cast<size_t>(width) * height * 4);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = &image.rgba[(static_cast<size_t>(y) * width + x) * 4];
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = 7;
      p[3] = y == height - 1 ? 250 : 128;
    }
  // Marker columns are used unchecked and must lie in 0..width-1.
  for (int32_t x : markers) image.rgba[(static_cast<size_t>(height - 1) * width + x) * 4 + 3] = 255;
  return image;
}

FakeDecoder& Decoding() { return g_fake; }

void InstallFakeDecoder() {
  g_fake = FakeDecoder{};
  SetDecoder(&g_interface);
}

ImageDecoder* FakeDecoderInterface() { return &g_interface; }

void MakeTestFont(Font* font, const std::map<int, int16_t>& advances) {
  // The memset clears the whole record, so pixels from an earlier MakeTestFont on it are not
  // freed. A non-positive advance still gets a bitmap 1 pixel wide and 4 high.
  std::memset(static_cast<void*>(font), 0, sizeof *font);
  font->lineHeight = 20;
  for (const auto& [code, advance] : advances) {
    Glyph& g = font->glyphs[code];
    g.advance = advance;
    const int32_t width = advance > 0 ? advance : 1;
    g.bitmap.width = width;
    g.bitmap.height = 4;
    g.bitmap.hasAlpha = 1;
    g.bitmap.pixels = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(width) * 4 * 4));
    for (int32_t i = 0; i < width * 4; ++i) g.bitmap.pixels[i] = 0xFF000000u | static_cast<uint32_t>(code);
  }
}

void FreeTestFont(Font* font) {
  // Walks all 256 glyphs; the ones MakeTestFont did not fill have null pixels, which free ignores.
  for (Glyph& g : font->glyphs) {
    std::free(g.bitmap.pixels);
    g.bitmap.pixels = nullptr;
  }
}

}  // namespace kbz::test
