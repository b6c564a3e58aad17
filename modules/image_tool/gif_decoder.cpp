// GIF decoding, first image only: colour tables, the transparent index of a graphic control extension,
// interlaced rows, and LZW codes checked one by one (a code that is not yet defined ends the decode).
#include "gif_decoder.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "image_probe.h"

namespace image_tool {

namespace {

constexpr int kMaxCodes = 4096;  // 12-bit codes

// Reads a chain of data blocks up to its empty block into out.
bool ReadSubBlocks(ByteReader& in, std::vector<uint8_t>* out) {
  for (;;) {
    uint8_t length = 0;
    if (!in.U8(&length)) return false;
    if (length == 0) return true;
    const size_t at = out->size();
    out->resize(at + length);
    if (!in.Read(out->data() + at, length)) return false;
  }
}

// Pulls variable-width codes, least significant bit first, from the image data.
class CodeReader {
 public:
  explicit CodeReader(const std::vector<uint8_t>& data) : data_(data) {}
  // False when the data ends before a whole code.
  bool Next(int width, int* code) {
    while (bits_ < width) {
      if (at_ >= data_.size()) return false;
      buffer_ |= static_cast<uint32_t>(data_[at_++]) << bits_;
      bits_ += 8;
    }
    *code = static_cast<int>(buffer_ & ((1u << width) - 1));
    buffer_ >>= width;
    bits_ -= width;
    return true;
  }

 private:
  const std::vector<uint8_t>& data_;
  size_t at_ = 0;
  uint32_t buffer_ = 0;
  int bits_ = 0;
};

// Decodes exactly count indices into out. False on an undefined code, a first code that is not a literal,
// or data that ends (or says it ends) before count indices.
bool DecodeLzw(const std::vector<uint8_t>& data, int minCodeSize, size_t count, uint8_t* out) {
  const int clear = 1 << minCodeSize;
  const int end = clear + 1;
  std::vector<uint16_t> prefix(kMaxCodes);
  std::vector<uint8_t> suffix(kMaxCodes), first(kMaxCodes);
  std::vector<uint16_t> length(kMaxCodes);
  for (int i = 0; i < clear; ++i) {
    suffix[i] = first[i] = static_cast<uint8_t>(i);
    length[i] = 1;
  }
  CodeReader reader(data);
  int width = minCodeSize + 1;
  int next = clear + 2;
  int previous = -1;
  size_t written = 0;
  while (written < count) {
    int code = 0;
    if (!reader.Next(width, &code)) return false;
    if (code == clear) {
      width = minCodeSize + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) return false;  // ends before the image is complete
    if (previous < 0) {
      if (code >= clear) return false;  // the first code after a clear must be a literal
    } else {
      if (code > next || code >= kMaxCodes) return false;  // not defined yet
      if (next < kMaxCodes) {
        // New entry: the previous string plus the first index of this one (of itself when code == next).
        prefix[next] = static_cast<uint16_t>(previous);
        suffix[next] = code < next ? first[code] : first[previous];
        first[next] = first[previous];
        length[next] = static_cast<uint16_t>(length[previous] + 1);
        ++next;
      }
    }
    const int emit = code;
    // Write the string backwards from its last index; whatever falls past count is dropped.
    const size_t n = length[emit];
    size_t position = written + n;
    for (int c = emit;; c = prefix[c]) {
      --position;
      if (position < count) out[position] = suffix[c];
      if (length[c] == 1) break;
    }
    written += n;
    previous = code;
    if (next == (1 << width) && width < 12) ++width;
  }
  return true;
}

// Row of the picture for the n-th decoded row of an interlaced image: every 8th row from 0, every 8th from 4,
// every 4th from 2, then every 2nd from 1.
int InterlacedRow(int n, int height) {
  static const int kStart[4] = {0, 4, 2, 1};
  static const int kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    const int rows = kStart[pass] < height ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (n < rows) return kStart[pass] + n * kStep[pass];
    n -= rows;
  }
  return -1;
}

}  // namespace

bool DecodeGif(ByteReader& in, GifPicture* picture) {
  uint8_t header[13];
  if (!in.Seek(0) || !in.Read(header, sizeof header)) return false;
  if (std::memcmp(header, "GIF87a", 6) != 0 && std::memcmp(header, "GIF89a", 6) != 0) return false;
  uint8_t palette[256][3] = {};
  int tableBits = 0;
  if (header[10] & 0x80) {
    tableBits = (header[10] & 7) + 1;
    if (!in.Read(palette, static_cast<size_t>(3) << tableBits)) return false;
  }
  int transparentIndex = -1;
  for (;;) {
    uint8_t block = 0;
    if (!in.U8(&block)) return false;
    if (block == 0x21) {
      uint8_t label = 0;
      if (!in.U8(&label)) return false;
      std::vector<uint8_t> data;
      if (!ReadSubBlocks(in, &data)) return false;
      if (label == 0xF9 && data.size() >= 4) transparentIndex = (data[0] & 1) ? data[3] : -1;
      continue;
    }
    if (block != 0x2C) return false;
    uint8_t descriptor[9];
    if (!in.Read(descriptor, sizeof descriptor)) return false;
    const int width = descriptor[4] | descriptor[5] << 8;
    const int height = descriptor[6] | descriptor[7] << 8;
    const uint8_t flags = descriptor[8];
    if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension) return false;
    if (flags & 0x80) {
      std::memset(palette, 0, sizeof palette);
      tableBits = (flags & 7) + 1;
      if (!in.Read(palette, static_cast<size_t>(3) << tableBits)) return false;
    }
    if (tableBits == 0) return false;
    uint8_t minCodeSize = 0;
    if (!in.U8(&minCodeSize) || minCodeSize < 1 || minCodeSize > 8) return false;  // indices are one byte
    std::vector<uint8_t> data;
    if (!ReadSubBlocks(in, &data)) return false;

    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> indices;
    indices.resize(count);
    if (!DecodeLzw(data, minCodeSize, count, indices.data())) return false;
    auto* pixels = static_cast<uint8_t*>(std::malloc(count * 4));
    if (pixels == nullptr) return false;
    const bool interlaced = (flags & 0x40) != 0;
    for (int n = 0; n < height; ++n) {
      const int y = interlaced ? InterlacedRow(n, height) : n;
      const uint8_t* src = indices.data() + static_cast<size_t>(n) * width;
      uint8_t* dst = pixels + static_cast<size_t>(y) * width * 4;
      for (int x = 0; x < width; ++x, dst += 4) {
        const uint8_t index = src[x];
        std::memcpy(dst, palette[index], 3);  // indices past the table's end read zeros: black
        dst[3] = index == transparentIndex ? 0 : 255;
      }
    }
    picture->width = width;
    picture->height = height;
    picture->bitsPerPixel = tableBits;
    picture->transparent = transparentIndex >= 0;
    picture->pixels = pixels;
    return true;
  }
}

}  // namespace image_tool
