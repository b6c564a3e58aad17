// Image files built byte by byte for the decoder tests, and access to the built decoder module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/png_writer.h"
#include "kebzo/image_decoder.h"

namespace kbz::test {

using tools::PngImage;
using Rgba = std::vector<uint8_t>;  // width x height x 4 bytes, R, G, B, A, rows top first

// The image_tool.dll of the build, opened once per process.
const ImageDecoder* Decoder();

// A decoded image that is handed back to the decoder when it goes out of scope.
struct Decoded {
  bool ok = false;
  DecodedImage image{};
  Decoded() = default;
  Decoded(const Decoded&) = delete;
  Decoded& operator=(const Decoded&) = delete;
  ~Decoded();
  Rgba Pixels() const;  // a copy of the pixel bytes; empty when not ok
};
void Load(const std::string& path, Decoded* out);

// GIF89a with one image at the top-left; bits = palette index size (1..8), palette = 3 << bits bytes.
struct GifLayout {
  int width = 0;
  int height = 0;
  int bits = 2;
  std::vector<uint8_t> palette;       // R, G, B triples
  std::vector<uint8_t> indices;       // width x height
  std::vector<uint8_t> secondFrame;   // when not empty: a second image of the same size follows
  int transparentIndex = -1;          // -1: no graphic control extension
  bool compress = false;              // true: real LZW compression; false: literal codes only
  bool interlaced = false;            // rows stored in the four interlaced passes
  std::vector<uint8_t> localPalette;  // when not empty: the first image's own colour table
  int screenWidth = -1;               // -1: the image's size
  int screenHeight = -1;
};
std::string GifBytes(const GifLayout& layout);

// TGA: type 1 (colour-mapped, 8-bit indices, 24-bit map), 2 (true colour) or 3 (grey); runLength adds 8.
struct TgaLayout {
  int type = 2;
  bool runLength = false;
  int depth = 24;
  bool topDown = false;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;    // rows top first, file pixel order (B, G, R[, A]) or indices/grey
  std::vector<uint8_t> colorMap;  // type 1: B, G, R triples
};
std::string TgaBytes(const TgaLayout& layout);

// An uncompressed 24-bit BMP with a 40-byte header; negative height means rows stored top first.
std::string Bmp24Bytes(int width, int height, const Rgba& rgba);

// Any BMP: the file header, an info header of headerSize bytes (12: the old core header with 16-bit sizes; 40;
// 108 or 124 with the four channel masks inside), the masks after a 40-byte header when compression is 3, the
// palette, then data exactly as given. height < 0: rows stored top first.
struct BmpLayout {
  int width = 0;
  int height = 0;
  int bits = 24;
  int headerSize = 40;
  int compression = 0;           // 0 none, 1 run-length 8 bits, 2 run-length 4 bits, 3 bit fields
  uint32_t masks[4] = {};        // R, G, B, A
  std::vector<uint8_t> palette;  // 4 bytes per entry (B, G, R, 0); 3 bytes with the core header
  std::vector<uint8_t> data;     // the pixel data as stored
};
std::string BmpBytes(const BmpLayout& layout);
// Packs values of layout.bits bits (palette indices or whole pixels, little-endian) given rows top first into
// layout.data: rows in file order, each padded to 4 bytes.
void PackBmpRows(BmpLayout& layout, const std::vector<uint32_t>& values);

// A PNG stored with Adam7 interlacing (rows unfiltered): the same image as EncodePng(image) gives plainly.
std::string InterlacedPngBytes(const PngImage& image);

// Big-endian 32-bit value at offset of a byte string (PNG fields).
void PutU32BE(std::string& bytes, size_t offset, uint32_t value);
// Recomputes the CRC of the PNG chunk whose length field starts at offset.
void FixPngChunkCrc(std::string& bytes, size_t offset);

}  // namespace kbz::test
