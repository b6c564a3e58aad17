// Byte-level builders for GIF, TGA, BMP and PNG fixtures. Portable: the Windows build's tests use them too.
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "image_tool/image_fixtures.h"

namespace kbz::test {

namespace {

// Writes the low 16 bits of value low byte first, so 0x1234 becomes the bytes 34 12; anything
// above 0xFFFF is dropped.
void PutU16LE(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Little-endian in two halves, low half first: 0x11223344 becomes 44 33 22 11.
void PutU32LE(std::string& out, uint32_t value) {
  PutU16LE(out, value & 0xFFFF);
  PutU16LE(out, value >> 16);
}

// LZW data that never grows its code width: literal codes only, with a clear code often enough.
std::string LzwLiterals(const std::vector<uint8_t>& indices, int minCodeSize) {
  // The clear code is 1 << minCodeSize, the end code is one above it, and codes stay minCodeSize +
  // 1 bits wide. For minCodeSize 3: clear 8, end 9, width 4.
  const unsigned clear = 1u << minCodeSize;
  const int width = minCodeSize + 1;
  std::string out;
  uint32_t accumulator = 0;
  int bits = 0;
  // Packs codes least significant bit first, as GIF does. At most 7 bits are left over between
  // calls, so the 32-bit accumulator never overflows for widths up to 12.
  auto put = [&](unsigned code) {
    accumulator |= code << bits;
    bits += width;
    while (bits >= 8) {
      out.push_back(static_cast<char>(accumulator & 0xFF));
      accumulator >>= 8;
      bits -= 8;
    }
  };
  put(clear);
  unsigned sinceClear = 0;
  for (uint8_t index : indices) {
    // After a clear the decoder adds one entry per literal after the first. Clearing after clear -
    // 2 literals keeps its next code below 1 << width, so the width never grows. For minCodeSize
    // 3, six literals take the decoder's next code from 10 to 15, below 16.
    if (sinceClear == clear - 2) {
      put(clear);
      sinceClear = 0;
    }
    put(index);
    ++sinceClear;
  }
  // End-of-information code; the final partial byte is flushed with its high bits zero.
  put(clear + 1);
  if (bits > 0) out.push_back(static_cast<char>(accumulator & 0xFF));
  return out;
}

// LZW compression as GIF encoders do it: the table grows to 4096 codes, then a clear code starts it again.
std::string LzwCompressed(const std::vector<uint8_t>& indices, int minCodeSize) {
  const int clear = 1 << minCodeSize;
  int width = minCodeSize + 1;
  int next = clear + 2;
  // Maps a prefix code and one more index, as (code << 8 | index), to the code for that longer
  // string; current holds the code of the longest string matched so far.
  std::map<uint32_t, int> table;
  std::string out;
  uint32_t accumulator = 0;
  int bits = 0;
  auto put = [&](int code) {
    accumulator |= static_cast<uint32_t>(code) << bits;
    bits += width;
    while (bits >= 8) {
      out.push_back(static_cast<char>(accumulator & 0xFF));
      accumulator >>= 8;
      bits -= 8;
    }
  };
  put(clear);
  int current = indices.empty() ? 0 : indices[0];
  for (size_t i = 1; i < indices.size(); ++i) {
    const uint32_t key = static_cast<uint32_t>(current) << 8 | indices[i];
    const auto found = table.find(key);
    if (found != table.end()) {
      current = found->second;
      continue;
    }
    put(current);
    table[key] = next++;
    // Example for minCodeSize 2: clear is 4, width 3 and next starts at 6. Once code 8 has been
    // added, next is 9, which exceeds 8, so later codes are 4 bits wide.
    if (next > (1 << width) && width < 12) ++width;  // the decoder widens one code later
    // Code 4095 is the last a 12-bit table can hold, so a clear is sent at the current width and
    // both sides restart with the first free code and the starting width.
    if (next == 4096) {
      put(clear);
      table.clear();
      width = minCodeSize + 1;
      next = clear + 2;
    }
    current = indices[i];
  }
  put(current);
  if (next == (1 << width) && width < 12) ++width;  // the decoder has added its entry for the last code
  put(clear + 1);
  if (bits > 0) out.push_back(static_cast<char>(accumulator & 0xFF));
  return out;
}

}  // namespace

std::string GifBytes(const GifLayout& layout) {
  std::string out = "GIF89a";
  // A negative screen size means the logical screen is the image's own size.
  PutU16LE(out, layout.screenWidth < 0 ? layout.width : layout.screenWidth);
  PutU16LE(out, layout.screenHeight < 0 ? layout.height : layout.screenHeight);
  // Global colour table flag, colour resolution bits - 1 in bits 4 to 6, and table size bits - 1
  // in the low three bits. With bits 3 that is 0xA2, an 8-entry table of 24 bytes.
  out.push_back(static_cast<char>(0x80 | (layout.bits - 1) << 4 | (layout.bits - 1)));
  out.push_back(0);  // background
  out.push_back(0);  // aspect
  std::vector<uint8_t> palette = layout.palette;
  // The palette is padded with zeros, or cut, to exactly 2^bits entries, as the size field
  // declares.
  palette.resize(3u << layout.bits, 0);
  out.append(palette.begin(), palette.end());
  if (layout.transparentIndex >= 0) {
    // Graphic control extension (block size 4, transparency flag set, delay 0, then the index). It
    // is written once, before the first image descriptor only, so it governs the first frame and
    // not the second.
    out += "\x21\xF9\x04\x01";
    PutU16LE(out, 0);
    out.push_back(static_cast<char>(layout.transparentIndex));
    out.push_back(0);
  }
  auto image = [&](const std::vector<uint8_t>& indices) {
    out.push_back(0x2C);
    PutU16LE(out, 0);
    PutU16LE(out, 0);
    PutU16LE(out, layout.width);
    PutU16LE(out, layout.height);
    const bool local = !layout.localPalette.empty();
    // Local table flag and size share the global table's bit count; 0x40 marks interlaced rows.
    out.push_back(static_cast<char>((local ? 0x80 | (layout.bits - 1) : 0) | (layout.interlaced ? 0x40 : 0)));
    if (local) {
      std::vector<uint8_t> table = layout.localPalette;
      table.resize(3u << layout.bits, 0);
      out.append(table.begin(), table.end());
    }
    std::vector<uint8_t> stored = indices;
    // Rows are stored in GIF's four passes: every eighth row from 0, every eighth from 4, every
    // fourth from 2, then the odd rows. For height 11 the order is 0 8 4 2 6 10 1 3 5 7 9.
    if (layout.interlaced) {
      stored.clear();
      const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < layout.height; y += steps[pass])
          stored.insert(stored.end(), indices.begin() + y * layout.width, indices.begin() + (y + 1) * layout.width);
    }
    // GIF allows no minimum code size below 2, so 1-bit images still use 2.
    const int minCodeSize = layout.bits < 2 ? 2 : layout.bits;
    out.push_back(static_cast<char>(minCodeSize));
    const std::string data = layout.compress ? LzwCompressed(stored, minCodeSize) : LzwLiterals(stored, minCodeSize);
    // The code stream goes out in sub-blocks of at most 255 bytes, each preceded by its length; a
    // zero-length block ends it.
    for (size_t at = 0; at < data.size(); at += 255) {
      const size_t n = data.size() - at < 255 ? data.size() - at : 255;
      out.push_back(static_cast<char>(n));
      out.append(data, at, n);
    }
    out.push_back(0);
  };
  image(layout.indices);
  if (!layout.secondFrame.empty()) image(layout.secondFrame);
  out.push_back(0x3B);
  return out;
}

std::string TgaBytes(const TgaLayout& layout) {
  // Bytes per stored pixel: 2 for depth 16, 3 for 24, 4 for 32, 1 for 8-bit indices or grey.
  const size_t pixelBytes = static_cast<size_t>((layout.depth + 7) / 8);
  std::string out;
  out.push_back(0);                         // no image id
  out.push_back(layout.type == 1 ? 1 : 0);  // colour map present
  // Image type 1, 2 or 3, plus 8 for the run-length variants (9, 10, 11).
  out.push_back(static_cast<char>(layout.type | (layout.runLength ? 8 : 0)));
  PutU16LE(out, 0);  // first map entry
  // Colour map length in 3-byte entries, matching the 24-bit entry size written next.
  PutU16LE(out, static_cast<unsigned>(layout.colorMap.size() / 3));
  out.push_back(layout.type == 1 ? 24 : 0);
  PutU16LE(out, 0);
  PutU16LE(out, 0);
  PutU16LE(out, layout.width);
  PutU16LE(out, layout.height);
  out.push_back(static_cast<char>(layout.depth));
  const int alphaBits = layout.depth == 32 ? 8 : 0;
  // Low nibble gives the alpha bits; 0x20 puts the origin at the top left, otherwise rows run
  // bottom-up.
  out.push_back(static_cast<char>(alphaBits | (layout.topDown ? 0x20 : 0)));
  out.append(layout.colorMap.begin(), layout.colorMap.end());

  // Rows in file order.
  std::vector<uint8_t> ordered;
  const size_t rowBytes = pixelBytes * static_cast<size_t>(layout.width);
  for (int r = 0; r < layout.height; ++r) {
    // layout.pixels holds the top row first; for bottom-up files the last row is written first.
    const int y = layout.topDown ? r : layout.height - 1 - r;
    const auto row = layout.pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<size_t>(y));
    ordered.insert(ordered.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
  }
  if (!layout.runLength) {
    out.append(ordered.begin(), ordered.end());
    return out;
  }
  // Runs of equal pixels, other pixels as raw packets of one; packets stay within a row.
  for (int r = 0; r < layout.height; ++r) {
    const uint8_t* row = ordered.data() + rowBytes * static_cast<size_t>(r);
    int x = 0;
    while (x < layout.width) {
      int run = 1;
      // A run packet's count field holds run - 1 in seven bits, so a run stops at 128 pixels and
      // never crosses a row end.
      while (x + run < layout.width && run < 128 &&
             std::memcmp(row + pixelBytes * static_cast<size_t>(x), row + pixelBytes * static_cast<size_t>(x + run),
                         pixelBytes) == 0)
        ++run;
      // 0x80 | (run - 1) marks a run packet (run 3 gives 0x82); 0 is a raw packet holding one
      // pixel.
      out.push_back(static_cast<char>(run > 1 ? 0x80 | (run - 1) : 0));
      out.append(reinterpret_cast<const char*>(row + pixelBytes * static_cast<size_t>(x)), pixelBytes);
      x += run;
    }
  }
  return out;
}

std::string Bmp24Bytes(int width, int height, const Rgba& rgba) {
  // A negative height means top-down rows; the row count is its absolute value.
  const int rows = std::abs(height);
  // Rows are padded to whole 4-byte units: width 11 gives 33 bytes of pixels and a stride of 36.
  const uint32_t stride = static_cast<uint32_t>((width * 3 + 3) / 4 * 4);
  std::string out = "BM";
  // 54 is the 14-byte file header plus the 40-byte info header, which is also the pixel data
  // offset.
  PutU32LE(out, 54 + stride * static_cast<uint32_t>(rows));
  PutU32LE(out, 0);
  PutU32LE(out, 54);
  PutU32LE(out, 40);
  PutU32LE(out, static_cast<uint32_t>(width));
  PutU32LE(out, static_cast<uint32_t>(height));
  PutU16LE(out, 1);
  PutU16LE(out, 24);
  PutU32LE(out, 0);
  PutU32LE(out, stride * static_cast<uint32_t>(rows));
  // Resolution in pixels per metre, roughly 72 dots per inch.
  PutU32LE(out, 2835);
  PutU32LE(out, 2835);
  PutU32LE(out, 0);
  PutU32LE(out, 0);
  for (int r = 0; r < rows; ++r) {
    const int y = height < 0 ? r : rows - 1 - r;
    std::string row;
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
      row.push_back(static_cast<char>(p[2]));
      row.push_back(static_cast<char>(p[1]));
      row.push_back(static_cast<char>(p[0]));
    }
    row.resize(stride, '\0');
    out += row;
  }
  return out;
}

std::string BmpBytes(const BmpLayout& layout) {
  const bool core = layout.headerSize == 12;
  // Only a 40-byte header with compression 3 keeps its three colour masks after the header; V4 and
  // V5 headers carry them inside.
  const bool masksAfter = layout.headerSize == 40 && layout.compression == 3;
  // For example, a 40-byte header with a 23-entry palette of 4-byte entries gives 14 + 40 + 92 =
  // 146.
  const uint32_t dataOffset =
      static_cast<uint32_t>(14 + layout.headerSize + (masksAfter ? 12 : 0) + layout.palette.size());
  std::string out = "BM";
  PutU32LE(out, dataOffset + static_cast<uint32_t>(layout.data.size()));
  PutU32LE(out, 0);
  PutU32LE(out, dataOffset);
  PutU32LE(out, static_cast<uint32_t>(layout.headerSize));
  if (core) {
    // The 12-byte core header has 16-bit width and height and no compression field; its palette
    // entries are 3 bytes.
    PutU16LE(out, static_cast<unsigned>(layout.width));
    PutU16LE(out, static_cast<unsigned>(layout.height));
    PutU16LE(out, 1);
    PutU16LE(out, static_cast<unsigned>(layout.bits));
  } else {
    PutU32LE(out, static_cast<uint32_t>(layout.width));
    PutU32LE(out, static_cast<uint32_t>(layout.height));
    PutU16LE(out, 1);
    PutU16LE(out, static_cast<unsigned>(layout.bits));
    PutU32LE(out, static_cast<uint32_t>(layout.compression));
    PutU32LE(out, static_cast<uint32_t>(layout.data.size()));
    PutU32LE(out, 2835);
    PutU32LE(out, 2835);
    // Colours used, counted as 4-byte palette entries.
    PutU32LE(out, static_cast<uint32_t>(layout.palette.size() / 4));
    PutU32LE(out, 0);
    // Masks, the colour space tag and 40 header bytes make 60 bytes, so the zero fill brings the
    // header to 108 or 124 bytes.
    if (layout.headerSize >= 108) {
      for (uint32_t mask : layout.masks) PutU32LE(out, mask);
      PutU32LE(out, 0x73524742);                                      // colour space "sRGB"
      out.append(static_cast<size_t>(layout.headerSize) - 60, '\0');  // the rest of the header
    }
  }
  if (masksAfter)
    for (int i = 0; i < 3; ++i) PutU32LE(out, layout.masks[i]);
  out.append(layout.palette.begin(), layout.palette.end());
  out.append(layout.data.begin(), layout.data.end());
  return out;
}

void PackBmpRows(BmpLayout& layout, const std::vector<uint32_t>& values) {
  const int rows = std::abs(layout.height);
  // Strides round up to 32 bits: 11 pixels at 4 bits are 44 bits, stored in 8 bytes.
  const size_t stride = (static_cast<size_t>(layout.width) * layout.bits + 31) / 32 * 4;
  layout.data.assign(stride * rows, 0);
  for (int r = 0; r < rows; ++r) {
    const int y = layout.height < 0 ? r : rows - 1 - r;
    uint8_t* row = layout.data.data() + stride * r;
    for (int x = 0; x < layout.width; ++x) {
      // values are row-major with the top row first, whatever order the file uses.
      const uint32_t v = values[static_cast<size_t>(y) * layout.width + x];
      if (layout.bits < 8) {
        const size_t bit = static_cast<size_t>(x) * layout.bits;
        // Sub-byte pixels fill each byte from its high bits: at 4 bits, x = 1 lands in the low
        // nibble of byte 0.
        row[bit / 8] |= static_cast<uint8_t>(v << (8 - layout.bits - bit % 8));
      } else {
        // Wider pixels are stored low byte first; bits 16 writes v and v >> 8.
        for (int b = 0; b < layout.bits / 8; ++b)
          row[static_cast<size_t>(x) * (layout.bits / 8) + b] = static_cast<uint8_t>(v >> (8 * b));
      }
    }
  }
}

namespace {

// The length is big-endian and counts only the data; the CRC covers the type and the data, not the
// length.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  std::string chunk(type, 4);
  chunk += data;
  std::string length(4, '\0');
  PutU32BE(length, 0, static_cast<uint32_t>(data.size()));
  out += length;
  out += chunk;
  std::string crc(4, '\0');
  PutU32BE(
      crc, 0,
      static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()))));
  out += crc;
}

}  // namespace

std::string InterlacedPngBytes(const PngImage& image) {
  // Channels indexed by PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA;
  // rgb16 gives 48 bits per pixel.
  static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
  const int bitsPerPixel = kChannels[image.colorType] * image.bitDepth;
  const size_t rowBytes = (static_cast<size_t>(image.width) * bitsPerPixel + 7) / 8;
  // image.rows holds unfiltered rows without filter bytes, rowBytes each.
  auto getPixel = [&](int x, int y, uint8_t* out) {  // bitsPerPixel bits, packed from the left
    const uint8_t* row = image.rows.data() + rowBytes * static_cast<size_t>(y);
    if (bitsPerPixel >= 8) {
      std::memcpy(out, row + static_cast<size_t>(x) * (bitsPerPixel / 8), static_cast<size_t>(bitsPerPixel / 8));
    } else {
      const size_t bit = static_cast<size_t>(x) * bitsPerPixel;
      out[0] = static_cast<uint8_t>((row[bit / 8] >> (8 - bitsPerPixel - bit % 8)) & ((1 << bitsPerPixel) - 1));
    }
  };
  // Adam7's seven passes as starting column and row with their steps.
  static const int kStartX[7] = {0, 4, 0, 2, 0, 1, 0}, kStartY[7] = {0, 0, 4, 0, 2, 0, 1};
  static const int kStepX[7] = {8, 8, 4, 4, 2, 2, 1}, kStepY[7] = {8, 8, 8, 4, 4, 2, 2};
  std::string raw;
  for (int pass = 0; pass < 7; ++pass) {
    for (int y = kStartY[pass]; y < image.height; y += kStepY[pass]) {
      std::string row;
      int bit = 0;
      for (int x = kStartX[pass]; x < image.width; x += kStepX[pass]) {
        // Eight bytes hold the widest pixel, RGBA at 16 bits.
        uint8_t pixel[8] = {};
        getPixel(x, y, pixel);
        if (bitsPerPixel >= 8) {
          row.append(reinterpret_cast<const char*>(pixel), static_cast<size_t>(bitsPerPixel / 8));
        } else {
          if (bit % 8 == 0) row.push_back(0);
          row.back() = static_cast<char>(row.back() | pixel[0] << (8 - bitsPerPixel - bit % 8));
          bit += bitsPerPixel;
        }
      }
      // In a 3 x 2 image pass 2 starts at column 4 and pass 3 at row 4, so neither adds any bytes.
      if (row.empty()) continue;  // a pass without pixels in this row has no row at all
      raw.push_back(0);           // filter: none
      raw += row;
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  // Level 9 compression; if zlib fails the result is an empty string.
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 9) != Z_OK)
    return {};
  packed.resize(packedSize);

  std::string out("\x89PNG\r\n\x1A\n", 8);
  std::string header(13, '\0');
  PutU32BE(header, 0, static_cast<uint32_t>(image.width));
  PutU32BE(header, 4, static_cast<uint32_t>(image.height));
  header[8] = static_cast<char>(image.bitDepth);
  header[9] = static_cast<char>(image.colorType);
  // Bytes 10 and 11, compression and filter method, stay 0 as PNG requires.
  header[12] = 1;  // Adam7
  PutChunk(out, "IHDR", header);
  // PLTE is written before tRNS, and each only when non-empty.
  if (!image.palette.empty()) PutChunk(out, "PLTE", std::string(image.palette.begin(), image.palette.end()));
  if (!image.transparency.empty())
    PutChunk(out, "tRNS", std::string(image.transparency.begin(), image.transparency.end()));
  PutChunk(out, "IDAT", packed);
  PutChunk(out, "IEND", "");
  return out;
}

void PutU32BE(std::string& bytes, size_t offset, uint32_t value) {
  // Overwrites four existing bytes, so the string must already reach offset + 4.
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (24 - 8 * i));
}

// offset points at a chunk's length field. The CRC covers the type and the data from offset + 4
// and is stored at offset + 8 + length; for IHDR at 8 that is byte 29.
void FixPngChunkCrc(std::string& bytes, size_t offset) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
  const uint32_t length = static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
  const uLong crc = crc32(0L, p + 4, length + 4);
  PutU32BE(bytes, offset + 8 + length, static_cast<uint32_t>(crc));
}

}  // namespace kbz::test
