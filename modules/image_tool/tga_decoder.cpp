// TGA decoding: the 18-byte header, the optional colour map, then width x height pixels, either stored as they
// are or as run-length packets (a count byte, then one pixel for a run or count pixels for a raw packet).
#include "tga_decoder.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace image_tool {

namespace {

// A 5-bit channel widened to 8 bits: pixels scale it to 0..255 (rounding down); colour-map entries only shift
// it, as the Linux decoding library always has.
uint8_t Widen5(uint32_t value) { return static_cast<uint8_t>(value * 255 / 31); }
uint8_t Shift5(uint32_t value) { return static_cast<uint8_t>(value << 3); }

// One stored colour-map entry of 2, 3 or 4 bytes (little-endian) as R, G, B, A. The alpha of 32-bit entries is
// not used: colour-mapped images are opaque.
void MapEntry(const uint8_t* p, int bytes, uint8_t* out) {
  if (bytes == 2) {
    const uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
    out[0] = Shift5((v >> 10) & 31);
    out[1] = Shift5((v >> 5) & 31);
    out[2] = Shift5(v & 31);
  } else {
    out[0] = p[2];
    out[1] = p[1];
    out[2] = p[0];
  }
  out[3] = 255;
}

// One stored pixel of 1 to 4 bytes (little-endian) as R, G, B, A.
void Colour(const uint8_t* p, int bytes, bool grey, uint8_t* out) {
  if (grey) {
    out[0] = out[1] = out[2] = p[0];
    out[3] = 255;
    return;
  }
  if (bytes == 2) {
    const uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
    out[0] = Widen5((v >> 10) & 31);
    out[1] = Widen5((v >> 5) & 31);
    out[2] = Widen5(v & 31);
    out[3] = 255;
    return;
  }
  out[0] = p[2];
  out[1] = p[1];
  out[2] = p[0];
  out[3] = bytes == 4 ? p[3] : 255;
}

}  // namespace

bool DecodeTga(ByteReader& in, Picture* picture) {
  uint8_t h[18];
  if (!in.Seek(0) || !in.Read(h, sizeof h)) return false;
  const uint8_t idLength = h[0], mapType = h[1], type = h[2], mapBits = h[7], depth = h[16], descriptor = h[17];
  const uint32_t mapFirst = h[3] | h[4] << 8;
  const uint32_t mapLength = h[5] | h[6] << 8;
  const int width = h[12] | h[13] << 8;
  const int height = h[14] | h[15] << 8;
  const int kind = type & 7;  // 1 colour-mapped, 2 true colour, 3 grey
  const bool runLength = (type & 8) != 0;
  // Interleaved rows (bits 6, 7) and rows stored right to left (bit 4) are refused.
  if ((type & ~0x0B) != 0 || kind < 1 || kind > 3 || mapType > 1 || (descriptor & 0xD0) != 0) return false;
  if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension) return false;
  bool depthOk = false;
  switch (kind) {
    case 1:
      depthOk = depth == 8 && mapType == 1 && mapLength > 0 && mapLength <= 256;
      break;
    case 2:
      depthOk = depth == 15 || depth == 16 || depth == 24 || depth == 32;
      break;
    default:
      depthOk = depth == 8;
      break;
  }
  if (!depthOk || !in.Skip(idLength)) return false;

  // The colour map, as R, G, B, A entries by index (the first entry has the index the header gives); indices
  // without an entry read opaque black.
  std::vector<uint8_t> map;
  if (mapType == 1) {
    if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) return false;
    const int entryBytes = (mapBits + 7) / 8;
    std::vector<uint8_t> raw(static_cast<size_t>(mapLength) * entryBytes);
    if (!in.Read(raw.data(), raw.size())) return false;
    if (kind == 1) {
      map.assign(256 * 4, 0);
      for (size_t i = 0; i < 256; ++i) map[i * 4 + 3] = 255;
      for (uint32_t i = 0; i < mapLength && mapFirst + i < 256; ++i)
        MapEntry(raw.data() + static_cast<size_t>(i) * entryBytes, entryBytes, map.data() + (mapFirst + i) * 4);
    }
  }

  const int pixelBytes = (depth + 7) / 8;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint8_t> stored(count * pixelBytes);
  if (!runLength) {
    if (!in.Read(stored.data(), stored.size())) return false;
  } else {
    size_t at = 0;
    while (at < count) {
      uint8_t packet = 0;
      if (!in.U8(&packet)) return false;
      const size_t n = (packet & 0x7Fu) + 1;
      if (n > count - at) return false;
      uint8_t* dst = stored.data() + at * pixelBytes;
      if (packet & 0x80) {
        if (!in.Read(dst, pixelBytes)) return false;
        for (size_t i = 1; i < n; ++i) std::memcpy(dst + i * pixelBytes, dst, pixelBytes);
      } else if (!in.Read(dst, n * pixelBytes)) {
        return false;
      }
      at += n;
    }
  }

  auto* pixels = static_cast<uint8_t*>(std::malloc(count * 4));
  if (pixels == nullptr) return false;
  const bool topDown = (descriptor & 0x20) != 0;
  bool alpha = kind == 2 && depth == 32;
  for (int row = 0; row < height; ++row) {
    const int y = topDown ? row : height - 1 - row;
    const uint8_t* src = stored.data() + static_cast<size_t>(row) * width * pixelBytes;
    uint8_t* dst = pixels + static_cast<size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x, src += pixelBytes, dst += 4) {
      if (kind == 1)
        std::memcpy(dst, map.data() + static_cast<size_t>(src[0]) * 4, 4);
      else
        Colour(src, pixelBytes, kind == 3, dst);
    }
  }
  picture->width = width;
  picture->height = height;
  picture->alpha = alpha;
  picture->pixels = pixels;
  return true;
}

}  // namespace image_tool
