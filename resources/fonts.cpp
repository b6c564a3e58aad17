// Fonts: the CacheFont service and the two loaders, binary font files and text descriptions over an image.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "resources/font_limits.h"
#include "resources/image_decoder.h"
#include "resources/resource_cache.h"
#include "resources/resources.h"
#include "resources/resources_state.h"

namespace kbz {

namespace {

// Frees what the loaders allocated for the glyphs and the description and clears the record, keeping its
// name: a failed font is a name and zeros.
void ClearFontKeepingName(Font* font) {
  for (Glyph& g : font->glyphs) std::free(g.bitmap.pixels);
  std::free(font->description);
  char* name = font->name;
  std::memset(static_cast<void*>(font), 0, sizeof *font);
  font->name = name;
}

// A binary font file read front to back; every read is checked against the bytes the file still holds, so
// nothing is allocated for data the file does not have.
class FontFile {
 public:
  explicit FontFile(const char* path) : file_(path != nullptr ? std::fopen(path, "rb") : nullptr) {
    if (file_ == nullptr) return;
    if (std::fseek(file_, 0, SEEK_END) == 0) {
      const long end = std::ftell(file_);
      if (end >= 0) size_ = end;
    }
    if (size_ < 0 || std::fseek(file_, 0, SEEK_SET) != 0) size_ = -1;
  }
  ~FontFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;

  bool IsOpen() const { return file_ != nullptr && size_ >= 0; }
  long Remaining() const { return size_ - position_; }

  bool Read(void* out, size_t bytes) {
    if (bytes > static_cast<unsigned long>(Remaining())) return false;
    if (bytes != 0 && std::fread(out, 1, bytes, file_) != bytes) return false;
    position_ += static_cast<long>(bytes);
    return true;
  }
  bool ReadU8(uint8_t* value) { return Read(value, 1); }
  bool ReadU16(uint16_t* value) {
    uint8_t b[2];
    if (!Read(b, 2)) return false;
    *value = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
  }
  bool ReadI16(int16_t* value) {
    uint16_t u;
    if (!ReadU16(&u)) return false;
    *value = static_cast<int16_t>(u);
    return true;
  }
  bool ReadI32(int32_t* value) {
    uint8_t b[4];
    if (!Read(b, 4)) return false;
    *value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                  static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
  }

 private:
  FILE* file_;
  long size_ = -1;
  long position_ = 0;
};

enum class BinaryResult { kOk, kNotFound, kBadHeader, kTruncated, kLongDescription, kBadGlyph };

// Reads the description: the bytes before the first zero byte, at most kMaxFontDescription of them.
BinaryResult ReadDescription(FontFile& file, Font* font) {
  char text[kMaxFontDescription + 1];
  size_t length = 0;
  for (;;) {
    uint8_t c;
    if (!file.ReadU8(&c)) return BinaryResult::kTruncated;
    if (c == 0) break;
    if (length == kMaxFontDescription) return BinaryResult::kLongDescription;
    text[length++] = static_cast<char>(c);
  }
  text[length] = '\0';
  font->description = length > 0 ? CopyName(text) : nullptr;
  return BinaryResult::kOk;
}

BinaryResult ReadGlyph(FontFile& file, int version, Glyph* glyph) {
  int16_t offsetY = 0, offsetX = 0, storedAdvance = 0;
  uint16_t width = 0, height = 0;
  if (!file.ReadI16(&offsetY)) return BinaryResult::kTruncated;
  if (version == 2 && !file.ReadI16(&offsetX)) return BinaryResult::kTruncated;
  if (!file.ReadI16(&storedAdvance) || !file.ReadU16(&width) || !file.ReadU16(&height)) return BinaryResult::kTruncated;
  glyph->offsetY = offsetY;
  glyph->offsetX = offsetX;
  glyph->advance = static_cast<int16_t>(width + 1);  // wraps as a 16-bit value for the widest glyphs
  glyph->bitmap.width = width;
  glyph->bitmap.height = height;
  // A glyph without pixels allocates nothing, whatever its sides. One with pixels is bounded by the bytes the
  // file still holds (checked before allocating) and by what the address space can hold.
  if (width == 0 || height == 0) return BinaryResult::kOk;
  const uint64_t bytes = uint64_t{width} * height * 4;
  if (bytes > static_cast<uint64_t>(file.Remaining())) return BinaryResult::kTruncated;
  if (bytes > SIZE_MAX) return BinaryResult::kBadGlyph;
  auto* pixels = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(bytes)));
  if (pixels == nullptr) return BinaryResult::kBadGlyph;
  glyph->bitmap.pixels = pixels;
  glyph->bitmap.hasAlpha = 1;
  // Stored as bytes B, G, R, A: the pixel value 0xAARRGGBB read little-endian, converted where it was read.
  if (!file.Read(pixels, static_cast<size_t>(bytes))) return BinaryResult::kTruncated;
  auto* p = reinterpret_cast<uint8_t*>(pixels);
  const size_t count = static_cast<size_t>(bytes / 4);
  for (size_t i = 0; i < count; ++i, p += 4)
    pixels[i] = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                static_cast<uint32_t>(p[3]) << 24;
  return BinaryResult::kOk;
}

BinaryResult ReadBinaryFont(Font* font) {
  FontFile file(font->name);
  if (!file.IsOpen()) return BinaryResult::kNotFound;
  char magic[11];
  if (!file.Read(magic, sizeof magic)) return BinaryResult::kBadHeader;
  int version = 0;
  if (std::memcmp(magic, "KBZ_Font_v1", 11) == 0)
    version = 1;
  else if (std::memcmp(magic, "KBZ_Font_v2", 11) == 0)
    version = 2;
  else
    return BinaryResult::kBadHeader;
  uint8_t ignored;
  if (!file.ReadU8(&ignored)) return BinaryResult::kTruncated;
  if (BinaryResult r = ReadDescription(file, font); r != BinaryResult::kOk) return r;
  if (!file.ReadI32(&font->baseline) || !file.ReadI32(&font->pixelSize) || !file.ReadI32(&font->lineHeight) ||
      !file.Read(font->charMap, sizeof font->charMap))
    return BinaryResult::kTruncated;
  for (Glyph& glyph : font->glyphs)
    if (BinaryResult r = ReadGlyph(file, version, &glyph); r != BinaryResult::kOk) return r;
  return BinaryResult::kOk;
}

// Reads one line of a description as fgets does, with room for kDescriptionLineChars characters.
bool ReadLine(FILE* file, char (&line)[kDescriptionLineChars + 1]) {
  return std::fgets(line, static_cast<int>(sizeof line), file) != nullptr;
}

// atoi without its undefined behaviour on overflow: leading blanks, a sign, digits; clamped to int32.
int32_t ParseCode(const char* text) {
  const long long value = std::strtoll(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

bool ValidImage(const DecodedImage& image) {
  if (image.pixels == nullptr || image.width <= 0 || image.height <= 0) return false;
  if (image.height > kMaxGlyphSide) return false;
  return static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height) <= SIZE_MAX / 4;
}

// Cuts the decoded image into glyphs at the markers of its bottom row. False when a cell is wider than a
// glyph may be (the font is then unusable); *prepareFailed tells whether the prepare hook refused a glyph.
bool CutGlyphs(Font* font, const DecodedImage& image, int32_t first, int32_t last, bool* prepareFailed) {
  const PrepareHook prepare = CurrentResources().prepareHook;
  const int32_t width = image.width;
  const int32_t height = image.height;
  const uint8_t* bottom = image.pixels + static_cast<size_t>(height - 1) * width * 4;
  int32_t open = -1;      // the character whose cell is open, -1 before the first marker
  int32_t cellStart = 0;  // the column after the marker that opened it
  for (int32_t x = 0; x < width; ++x) {
    if (bottom[static_cast<size_t>(x) * 4 + 3] <= 250) continue;
    if (open >= 0) {
      const int32_t cellWidth = x - cellStart;
      if (cellWidth > kMaxGlyphSide) return false;
      Glyph& glyph = font->glyphs[open];
      glyph.bitmap.width = cellWidth;
      glyph.bitmap.height = height;
      glyph.advance = static_cast<int16_t>(cellWidth);
      glyph.offsetY = 0;
      if (cellWidth > 0) {
        const size_t rowBytes = static_cast<size_t>(cellWidth) * 4;
        auto* pixels = static_cast<uint32_t*>(std::malloc(rowBytes * height));
        if (pixels == nullptr) return false;
        for (int32_t y = 0; y < height; ++y)
          std::memcpy(pixels + static_cast<size_t>(y) * cellWidth,
                      image.pixels + (static_cast<size_t>(y) * width + cellStart) * 4, rowBytes);
        glyph.bitmap.pixels = pixels;
        glyph.bitmap.hasAlpha = 1;
        if (prepare != nullptr && !prepare(&glyph.bitmap)) *prepareFailed = true;
      }
    }
    open = open < 0 ? first : open + 1;
    cellStart = x + 1;
    if (open > last) break;
  }
  return true;
}

}  // namespace

bool LoadBinaryFont(Font* font) {
  if (font == nullptr) return false;
  ClearFontKeepingName(font);
  const BinaryResult result = ReadBinaryFont(font);
  switch (result) {
    case BinaryResult::kOk:
      return true;
    case BinaryResult::kNotFound:
      LogPrintf("(not found)");
      break;
    case BinaryResult::kBadHeader:
      LogPrintf("(bad header)");
      break;
    case BinaryResult::kTruncated:
      LogPrintf("(truncated)");
      break;
    case BinaryResult::kLongDescription:
      LogPrintf("(description too long)");
      break;
    case BinaryResult::kBadGlyph:
      LogPrintf("(bad glyph size)");
      break;
  }
  ClearFontKeepingName(font);
  return false;
}

bool LoadTextFont(Font* font, const char* path) {
  if (font == nullptr || path == nullptr) return false;
  ClearFontKeepingName(font);
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  char line[kDescriptionLineChars + 1];
  // The image name is the first line without its CR LF; a line too short to have one names nothing.
  if (!ReadLine(file, line) || std::strlen(line) < 2) {
    std::fclose(file);
    return false;
  }
  line[std::strlen(line) - 2] = '\0';
  ImageDecoder* decoder = Decoder();
  DecodedImage image{};
  if (decoder == nullptr || decoder->U_LoadImage == nullptr || !decoder->U_LoadImage(&image, line)) {
    std::fclose(file);
    return false;
  }
  bool ok = ReadLine(file, line);
  const int32_t first = ok ? ParseCode(line) : 0;
  ok = ok && ReadLine(file, line);
  const int32_t last = ok ? ParseCode(line) : 0;
  std::fclose(file);
  ok = ok && first >= 0 && first <= 255 && last >= 0 && last <= 255 && ValidImage(image);

  bool prepareFailed = false;
  if (ok) {
    font->pixelSize = image.height;
    font->lineHeight = image.height;
    font->baseline = image.height - 2;
    for (int i = 0; i < 256; ++i) font->charMap[i] = static_cast<uint8_t>(i);
    ok = CutGlyphs(font, image, first, last, &prepareFailed);
  }
  if (decoder->U_ReleaseImage != nullptr) decoder->U_ReleaseImage(&image);
  if (!ok) {
    ClearFontKeepingName(font);
    return false;
  }
  if (prepareFailed) LogPrintf("(something failed) ");
  return true;
}

Font* CacheFont(const char* path) {
  if (Font* found = FindRecord(Cache().fonts, Cache().fontCount, path)) return found;
  const int32_t count = Cache().fontCount;
  Font* font = TakeSlotOrEmpty(Cache().fonts, &Cache().fontCount, kMaxFonts, "font", path);
  if (Cache().fontCount == count) return font;  // the table is full: the shared empty font, nothing loaded
  std::memset(static_cast<void*>(font), 0, sizeof *font);
  font->name = CopyName(path);
  LogPrintf("..caching font '%s' ", path != nullptr ? path : "(null)");
  bool loaded = false;
  if (path != nullptr) loaded = std::strstr(path, ".kft") != nullptr ? LoadBinaryFont(font) : LoadTextFont(font, path);
  if (loaded)
    LogPrintf("(%dpx)\n", font->pixelSize);
  else
    LogPrintf("failed: bad or unfound file\n");
  return font;
}

}  // namespace kbz
