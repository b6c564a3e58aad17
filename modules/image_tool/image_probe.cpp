// Header and structure checks for PNG, JPEG, BMP, GIF and TGA files, run before the decoding library sees them.
#include "image_probe.h"

#include <cstring>

namespace image_tool {

namespace {

bool DimensionOk(int64_t value) { return value >= 1 && value <= kMaxDimension; }

// Compressed formats must carry data in some proportion to the area they announce; otherwise a few bytes could
// make the decoding library allocate a picture of 16384 x 16384. Each bound lies far below what any encoder
// can reach for that format, so no real file is refused.
bool EnoughData(int64_t width, int64_t height, int64_t dataBytes, int64_t pixelsPerByte) {
  return width * height <= dataBytes * pixelsPerByte + 65536;
}

// LZW codes are at least 2 bits and none stands for more than 4096 pixels.
constexpr int64_t kGifPixelsPerByte = 4096 * 8 / 2;
// With Huffman coding every 8 x 8 block of every component takes at least one bit of scan data, and no component
// is sampled more sparsely than one block per 32 x 32 pixels. (Arithmetic-coded files as sparse as this are
// refused too.)
constexpr int64_t kJpegPixelsPerByte = 32 * 32 * 8;
// Run-length bitmaps may skip whole areas with their move and end codes; this bound only stops the absurd.
constexpr int64_t kBmpRlePixelsPerByte = 65536;

// ---- PNG ------------------------------------------------------------------------------------------------------

// Deflate cannot expand one byte of compressed data into more than 1032 bytes; anything beyond that (plus a
// little slack for the stream's framing) means the image data is missing.
constexpr uint64_t kDeflateMaxRatio = 1032;
constexpr uint64_t kDeflateSlack = 1024;

int PngChannels(uint8_t colorType) {
  switch (colorType) {
    case 0:
      return 1;  // grey
    case 2:
      return 3;  // RGB
    case 3:
      return 1;  // palette index
    case 4:
      return 2;  // grey + alpha
    case 6:
      return 4;  // RGBA
    default:
      return 0;
  }
}

bool PngDepthOk(uint8_t colorType, uint8_t depth) {
  switch (colorType) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

bool ProbePng(ByteReader& in, ImageHeader* header) {
  uint32_t length = 0, width = 0, height = 0;
  uint8_t type[4];
  uint8_t fields[5];  // depth, colour type, compression, filter, interlace
  if (!in.Seek(8) || !in.U32BE(&length) || !in.Read(type, 4) || length != 13 || std::memcmp(type, "IHDR", 4) != 0)
    return false;
  if (!in.U32BE(&width) || !in.U32BE(&height) || !in.Read(fields, 5) || !in.Skip(4)) return false;
  const uint8_t depth = fields[0], colorType = fields[1];
  if (!DimensionOk(width) || !DimensionOk(height) || !PngDepthOk(colorType, depth)) return false;
  if (fields[2] != 0 || fields[3] != 0 || fields[4] > 1) return false;

  // Walk the chunks to IEND, adding up the compressed image data.
  uint64_t compressed = 0;
  for (;;) {
    if (!in.U32BE(&length) || !in.Read(type, 4) || length > 0x7FFFFFFFu) return false;
    if (std::memcmp(type, "IEND", 4) == 0) break;
    if (std::memcmp(type, "IDAT", 4) == 0) compressed += length;
    if (std::memcmp(type, "PLTE", 4) == 0) header->pngPaletteEntries = static_cast<int>(length / 3);
    if (std::memcmp(type, "tRNS", 4) == 0 && !header->pngHasTransparency) {
      const uint32_t kept = length < 256 ? length : 256;
      if (!in.Read(header->pngTransparency, kept) || !in.Skip(static_cast<int64_t>(length - kept) + 4)) return false;
      header->pngHasTransparency = true;
      header->pngTransparencyLength = static_cast<int>(kept);
      continue;
    }
    if (!in.Skip(static_cast<int64_t>(length) + 4)) return false;  // data and CRC
  }
  const int bits = PngChannels(colorType) * depth;
  const uint64_t rowBytes = (static_cast<uint64_t>(width) * static_cast<uint64_t>(bits) + 7) / 8;
  const uint64_t rawBytes = static_cast<uint64_t>(height) * (rowBytes + 1);  // one filter byte per row
  if (rawBytes > compressed * kDeflateMaxRatio + kDeflateSlack) return false;

  header->format = ImageFormat::kPng;
  header->pngColorType = colorType;
  header->pngDepth = depth;
  header->width = static_cast<int>(width);
  header->height = static_cast<int>(height);
  header->bitsPerPixel = bits;
  return true;
}

// ---- JPEG -----------------------------------------------------------------------------------------------------

bool IsStartOfFrame(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// After a start-of-scan header: passes over the entropy-coded data and leaves the reader on the next marker's
// 0xFF, adding the bytes passed to *total. False when the file ends first.
bool SkipEntropyData(ByteReader& in, int64_t* total) {
  const int64_t start = in.Tell();
  uint8_t byte = 0;
  for (;;) {
    if (!in.U8(&byte)) return false;
    if (byte != 0xFF) continue;
    do {
      if (!in.U8(&byte)) return false;
    } while (byte == 0xFF);
    if (byte == 0x00 || (byte >= 0xD0 && byte <= 0xD7)) continue;  // stuffed 0xFF or a restart marker
    *total += in.Tell() - 2 - start;
    return in.Seek(in.Tell() - 2);
  }
}

// Walks the marker segments to the end-of-image marker, so that a file cut anywhere is refused.
bool ProbeJpeg(ByteReader& in, ImageHeader* header) {
  bool haveFrame = false, haveScan = false;
  int64_t scanBytes = 0;
  if (!in.Seek(2)) return false;
  for (;;) {
    uint8_t byte = 0, marker = 0;
    if (!in.U8(&byte) || byte != 0xFF) return false;
    do {
      if (!in.U8(&marker)) return false;
    } while (marker == 0xFF);
    if (marker == 0xD9) break;                                           // end of image
    if (marker == 0xD8 || marker == 0x00) return false;                  // a second start, or garbage
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // markers without a segment
    uint32_t length = 0;
    if (!in.U16BE(&length) || length < 2) return false;
    const int64_t segmentEnd = in.Tell() + static_cast<int64_t>(length) - 2;
    if (IsStartOfFrame(marker) && !haveFrame) {
      uint8_t precision = 0, components = 0;
      uint32_t height = 0, width = 0;
      if (length < 8 || !in.U8(&precision) || !in.U16BE(&height) || !in.U16BE(&width) || !in.U8(&components))
        return false;
      if (!DimensionOk(width) || !DimensionOk(height) || components < 1 || components > 4) return false;
      header->width = static_cast<int>(width);
      header->height = static_cast<int>(height);
      header->bitsPerPixel = 8 * components;
      haveFrame = true;
    }
    if (!in.Seek(segmentEnd)) return false;
    if (marker == 0xDA) {
      if (!haveFrame || !SkipEntropyData(in, &scanBytes)) return false;
      haveScan = true;
    }
  }
  if (!haveFrame || !haveScan) return false;
  if (!EnoughData(header->width, header->height, scanBytes, kJpegPixelsPerByte)) return false;
  header->format = ImageFormat::kJpeg;
  return true;
}

// ---- BMP ------------------------------------------------------------------------------------------------------

bool ProbeBmp(ByteReader& in, ImageHeader* header) {
  uint32_t dataOffset = 0, infoSize = 0, bits = 0, planes = 0, compression = 0;
  int64_t width = 0, height = 0;
  if (!in.Seek(10) || !in.U32LE(&dataOffset) || !in.U32LE(&infoSize)) return false;
  if (infoSize == 12) {  // the old core header: 16-bit sizes
    uint32_t w = 0, h = 0;
    if (!in.U16LE(&w) || !in.U16LE(&h) || !in.U16LE(&planes) || !in.U16LE(&bits)) return false;
    width = w;
    height = h;
  } else if (infoSize >= 40 && infoSize <= 124) {
    uint32_t w = 0, h = 0;
    if (!in.U32LE(&w) || !in.U32LE(&h) || !in.U16LE(&planes) || !in.U16LE(&bits) || !in.U32LE(&compression))
      return false;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
  } else {
    return false;
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;  // int64: no overflow for INT32_MIN
  if (!DimensionOk(width) || !DimensionOk(height)) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (dataOffset < 14 + infoSize) return false;
  switch (compression) {
    case 0:  // uncompressed
    case 3:  // bit fields
    {
      if (compression == 3 && bits != 16 && bits != 32) return false;
      const int64_t stride = (width * static_cast<int64_t>(bits) + 31) / 32 * 4;
      if (static_cast<int64_t>(dataOffset) + stride * height > in.Size()) return false;
      break;
    }
    case 1:  // run-length, 8 bits
    case 2:  // run-length, 4 bits
      if (topDown || bits != (compression == 1 ? 8u : 4u) || dataOffset >= in.Size()) return false;
      if (!EnoughData(width, height, in.Size() - dataOffset, kBmpRlePixelsPerByte)) return false;
      break;
    default:
      return false;
  }
  header->format = ImageFormat::kBmp;
  header->width = static_cast<int>(width);
  header->height = static_cast<int>(height);
  header->bitsPerPixel = static_cast<int>(bits);
  return true;
}

// ---- GIF ------------------------------------------------------------------------------------------------------

// Passes over a chain of data blocks up to its empty block, adding their sizes to *total when given.
bool SkipSubBlocks(ByteReader& in, int64_t* total = nullptr) {
  for (;;) {
    uint8_t length = 0;
    if (!in.U8(&length)) return false;
    if (length == 0) return true;
    if (!in.Skip(length)) return false;
    if (total != nullptr) *total += length;
  }
}

// Checks the screen and the first image's sizes and that the first image's data is complete.
bool ProbeGif(ByteReader& in, ImageHeader* header) {
  uint32_t screenWidth = 0, screenHeight = 0;
  uint8_t flags = 0;
  if (!in.Seek(6) || !in.U16LE(&screenWidth) || !in.U16LE(&screenHeight) || !in.U8(&flags) || !in.Skip(2)) return false;
  if (screenWidth > kMaxDimension || screenHeight > kMaxDimension) return false;
  int tableBits = 0;
  if (flags & 0x80) {
    tableBits = (flags & 7) + 1;
    if (!in.Skip(3 << tableBits)) return false;
  }
  for (;;) {
    uint8_t block = 0;
    if (!in.U8(&block)) return false;
    if (block == 0x21) {  // extension: label, then data blocks
      if (!in.Skip(1) || !SkipSubBlocks(in)) return false;
      continue;
    }
    if (block != 0x2C) return false;  // the trailer before any image, or garbage
    uint32_t left = 0, top = 0, width = 0, height = 0;
    uint8_t imageFlags = 0, codeSize = 0;
    if (!in.U16LE(&left) || !in.U16LE(&top) || !in.U16LE(&width) || !in.U16LE(&height) || !in.U8(&imageFlags))
      return false;
    if (!DimensionOk(width) || !DimensionOk(height)) return false;
    // The image must lie on the logical screen: the decoding library composes it there, and writes out of
    // bounds when it does not fit.
    if (left + width > screenWidth || top + height > screenHeight) return false;
    if (imageFlags & 0x80) {
      tableBits = (imageFlags & 7) + 1;
      if (!in.Skip(3 << tableBits)) return false;
    }
    if (tableBits == 0) return false;  // no colours at all
    int64_t dataBytes = 0;
    if (!in.U8(&codeSize) || codeSize < 1 || codeSize > 8 || !SkipSubBlocks(in, &dataBytes)) return false;
    if (!EnoughData(width, height, dataBytes, kGifPixelsPerByte)) return false;
    header->format = ImageFormat::kGif;
    header->width = static_cast<int>(width);
    header->height = static_cast<int>(height);
    header->bitsPerPixel = tableBits;
    return true;
  }
}

// ---- TGA ------------------------------------------------------------------------------------------------------

// TGA has no signature: the header must make sense on its own, and the pixel data must be all there.
bool ProbeTga(ByteReader& in, ImageHeader* header) {
  uint8_t h[18];
  if (!in.Seek(0) || !in.Read(h, sizeof h)) return false;
  const uint8_t idLength = h[0], mapType = h[1], type = h[2], mapBits = h[7], depth = h[16], descriptor = h[17];
  const uint32_t mapLength = h[5] | h[6] << 8;
  const uint32_t width = h[12] | h[13] << 8;
  const uint32_t height = h[14] | h[15] << 8;
  const int kind = type & 7;  // 1 colour-mapped, 2 true colour, 3 grey; +8 run-length
  if ((type & ~0x0B) != 0 || kind < 1 || kind > 3 || mapType > 1) return false;
  if ((descriptor & 0xC0) != 0) return false;  // interleaved rows
  if (!DimensionOk(width) || !DimensionOk(height)) return false;
  int64_t mapBytes = 0;
  if (mapType == 1) {
    if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) return false;
    mapBytes = static_cast<int64_t>(mapLength) * ((mapBits + 7) / 8);
  }
  switch (kind) {
    case 1:
      if (mapType != 1 || mapLength == 0 || depth != 8) return false;
      break;
    case 2:
      if (depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
      break;
    default:
      if (depth != 8 && depth != 16) return false;
      break;
  }
  const int64_t pixelBytes = (depth + 7) / 8;
  const int64_t pixelCount = static_cast<int64_t>(width) * height;
  if (!in.Skip(idLength) || !in.Skip(mapBytes)) return false;
  if (type & 8) {
    // Run-length packets: a count byte, then one pixel (a run) or count pixels (raw). None may pass the end.
    int64_t left = pixelCount;
    while (left > 0) {
      uint8_t packet = 0;
      if (!in.U8(&packet)) return false;
      const int64_t count = (packet & 0x7F) + 1;
      if (count > left || !in.Skip(packet & 0x80 ? pixelBytes : count * pixelBytes)) return false;
      left -= count;
    }
  } else if (pixelCount * pixelBytes > in.Remaining()) {
    return false;
  }
  header->format = ImageFormat::kTga;
  header->width = static_cast<int>(width);
  header->height = static_cast<int>(height);
  header->bitsPerPixel = depth;
  return true;
}

}  // namespace

bool ProbeImage(ByteReader& in, ImageHeader* header) {
  static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  uint8_t start[8] = {};
  if (!in.ok() || in.Size() < 8 || !in.Seek(0) || !in.Read(start, sizeof start)) return false;
  if (std::memcmp(start, kPngSignature, 8) == 0) return ProbePng(in, header);
  if (start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF) return ProbeJpeg(in, header);
  if (start[0] == 'B' && start[1] == 'M') return ProbeBmp(in, header);
  if (std::memcmp(start, "GIF87a", 6) == 0 || std::memcmp(start, "GIF89a", 6) == 0) return ProbeGif(in, header);
  return ProbeTga(in, header);
}

}  // namespace image_tool
