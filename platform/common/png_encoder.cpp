// PNG encoding: signature, IHDR, optional PLTE and tRNS, one zlib-compressed IDAT, IEND.
#include "platform/common/png_encoder.h"

#include <zlib.h>

#include <cstdlib>

namespace kbz::platform {

namespace {

// A palette image has one channel, the index; 0 for any other value makes EncodePng refuse the
// image.
int Channels(PngColorType type) {
  switch (type) {
    case kPngGrey:
      return 1;
    case kPngRgb:
      return 3;
    case kPngPalette:
      return 1;
    case kPngGreyAlpha:
      return 2;
    case kPngRgba:
      return 4;
  }
  return 0;
}

// The bit depths PNG allows for each colour type.
bool DepthOk(const PngImage& image) {
  switch (image.colorType) {
    case kPngPalette:
      return image.bitDepth == 1 || image.bitDepth == 2 || image.bitDepth == 4 || image.bitDepth == 8;
    case kPngGrey:
      return image.bitDepth == 1 || image.bitDepth == 2 || image.bitDepth == 4 || image.bitDepth == 8 ||
             image.bitDepth == 16;
    default:
      return image.bitDepth == 8 || image.bitDepth == 16;
  }
}

// Big-endian, as every PNG length and integer is written.
void PutU32(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v >> 24));
  out.push_back(static_cast<char>(v >> 16));
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

// The CRC covers the chunk type and data but not the length, hence start is taken after the
// length.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutU32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.append(type, 4);
  out += data;
  const uLong crc =
      crc32(0L, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(out.size() - start));
  PutU32(out, static_cast<uint32_t>(crc));
}

// Picks whichever of a, b, c is closest to a + b - c, ties going to a and then to b. For example,
// a = 10, b = 20, c = 15 gives p = 15, so c wins with distance 0.
int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Every row with filter byte 0 in front.
std::string UnfilteredRows(const PngImage& image, size_t rowBytes) {
  std::string out;
  out.reserve((rowBytes + 1) * static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    out.push_back('\0');
    out.append(reinterpret_cast<const char*>(image.rows.data() + rowBytes * static_cast<size_t>(y)), rowBytes);
  }
  return out;
}

// Filters every row with the filter whose output has the smallest sum of magnitudes (a common heuristic).
std::string FilterRows(const PngImage& image, size_t rowBytes) {
  const int channels = Channels(image.colorType);
  // Bytes per whole pixel, at least 1 when samples are under a byte: RGBA at 16 bits gives 8, grey
  // at 4 bits gives 1.
  const size_t step = image.bitDepth < 8 ? 1 : static_cast<size_t>(channels * image.bitDepth / 8);
  std::string out;
  out.reserve((rowBytes + 1) * static_cast<size_t>(image.height));
  std::vector<uint8_t> zero(rowBytes, 0), candidate(rowBytes);
  std::vector<uint8_t> best(rowBytes);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = image.rows.data() + rowBytes * static_cast<size_t>(y);
    // The first row predicts from a row of zeros above it.
    const uint8_t* up = y > 0 ? row - rowBytes : zero.data();
    uint64_t bestScore = UINT64_MAX;
    uint8_t bestFilter = 0;
    for (uint8_t filter = 0; filter <= 4; ++filter) {
      uint64_t score = 0;
      for (size_t i = 0; i < rowBytes; ++i) {
        // a is the byte one pixel to the left, b the one above, c the one above-left; those left
        // of the row start count as 0.
        const int a = i >= step ? row[i - step] : 0;
        const int b = up[i];
        const int c = i >= step ? up[i - step] : 0;
        int predicted = 0;
        switch (filter) {
          case 1:
            predicted = a;
            break;
          case 2:
            predicted = b;
            break;
          case 3:
            // The average rounds down; the operands are never negative.
            predicted = (a + b) / 2;
            break;
          case 4:
            predicted = Paeth(a, b, c);
            break;
          default:
            break;
        }
        // The difference wraps modulo 256, as the decoder adds it back the same way.
        const uint8_t v = static_cast<uint8_t>(row[i] - predicted);
        candidate[i] = v;
        // The residual scores as a signed magnitude: 3 counts 3, 255 counts 1, 128 counts 128.
        score += v < 128 ? v : 256 - v;
      }
      // A strictly smaller score is needed, so ties keep the lower filter number. The swap keeps
      // the winner in best, and candidate is overwritten by the next filter.
      if (score < bestScore) {
        bestScore = score;
        bestFilter = filter;
        best.swap(candidate);
      }
    }
    out.push_back(static_cast<char>(bestFilter));
    out.append(reinterpret_cast<const char*>(best.data()), rowBytes);
  }
  return out;
}

}  // namespace

size_t PngRowBytes(const PngImage& image) {
  // Computed in 64 bits so large widths cannot overflow. For example, width 5 grey at 1 bit is 5
  // bits and 1 byte; width 5 RGB at 8 bits is 15 bytes.
  const uint64_t bits = static_cast<uint64_t>(image.width) * static_cast<uint64_t>(Channels(image.colorType)) *
                        static_cast<uint64_t>(image.bitDepth);
  return static_cast<size_t>((bits + 7) / 8);
}

std::string EncodePng(const PngImage& image, const PngOptions& options) {
  if (image.width < 1 || image.height < 1) return {};
  if (Channels(image.colorType) == 0 || !DepthOk(image)) return {};
  const size_t rowBytes = PngRowBytes(image);
  // The row data must be exactly height rows of rowBytes, with no filter bytes.
  if (image.rows.size() != rowBytes * static_cast<size_t>(image.height)) return {};
  if (image.colorType == kPngPalette) {
    // From 1 to 256 whole entries of three bytes, and no more alphas than entries.
    if (image.palette.empty() || image.palette.size() % 3 != 0 || image.palette.size() > 3 * 256) return {};
    if (image.transparency.size() > image.palette.size() / 3) return {};
  } else if (!image.palette.empty()) {
    return {};
  }

  const std::string filtered =
      options.filter == PngRowFilter::kNone ? UnfilteredRows(image, rowBytes) : FilterRows(image, rowBytes);
  // compressBound is the worst-case size; compress2 then sets compressedSize to the bytes actually
  // written.
  uLongf compressedSize = compressBound(static_cast<uLong>(filtered.size()));
  std::string compressed(compressedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &compressedSize,
                reinterpret_cast<const Bytef*>(filtered.data()), static_cast<uLong>(filtered.size()),
                options.level) != Z_OK)
    return {};
  compressed.resize(compressedSize);

  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  PutU32(ihdr, static_cast<uint32_t>(image.width));
  PutU32(ihdr, static_cast<uint32_t>(image.height));
  ihdr.push_back(static_cast<char>(image.bitDepth));
  ihdr.push_back(static_cast<char>(image.colorType));
  ihdr.append(3, '\0');  // deflate, adaptive filtering, not interlaced
  PutChunk(out, "IHDR", ihdr);
  // PLTE comes before tRNS and IDAT, the order PNG requires.
  if (!image.palette.empty()) PutChunk(out, "PLTE", std::string(image.palette.begin(), image.palette.end()));
  if (!image.transparency.empty())
    PutChunk(out, "tRNS", std::string(image.transparency.begin(), image.transparency.end()));
  PutChunk(out, "IDAT", compressed);
  PutChunk(out, "IEND", {});
  return out;
}

}  // namespace kbz::platform
