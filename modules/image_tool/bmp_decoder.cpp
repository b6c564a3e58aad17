// BMP decoding. What the Linux library did before this reader is kept: palette entries are opaque and a
// palette image has no alpha; 16 and 32-bit channels of fewer than 8 bits are scaled to 0..255 rounding down
// (6-bit ones by a table, to 0..254);
// 32-bit pixels without masks carry alpha in their fourth byte, and when every fourth byte is 0 the image is
// opaque (the alpha flag stays set); an index past the palette's entries makes the file invalid, except in
// run-length data, where it reads black; pixels that run-length data skips or leaves out get palette entry 0.
// Run-length data is read as tools write it: a run or move past the right edge is clipped to the picture (the
// rest of that row's pixels dropped), and one past the top row ends the picture.
#include "bmp_decoder.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "image_probe.h"

namespace image_tool {

namespace {

// One channel of a 16 or 32-bit pixel: where it lies and how wide it is.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
};

// False for a mask whose bits are not one run.
bool MakeChannel(uint32_t mask, Channel* channel) {
  channel->mask = mask;
  channel->shift = 0;
  channel->bits = 0;
  if (mask == 0) return true;
  while (((mask >> channel->shift) & 1) == 0) ++channel->shift;
  while (channel->shift + channel->bits < 32 && ((mask >> (channel->shift + channel->bits)) & 1) != 0) ++channel->bits;
  return (mask >> channel->shift) == (channel->bits == 32 ? 0xFFFFFFFFu : (1u << channel->bits) - 1);
}

// 6-bit channels (green in 565 files) by the Linux library's own table, which ends at 254; kept, so that such
// files keep their colours.
constexpr uint8_t kSixBits[64] = {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  44,  48,  52,  56,  60,
                                  64,  68,  72,  76,  80,  84,  88,  92,  97,  101, 105, 109, 113, 117, 121, 125,
                                  129, 133, 137, 141, 145, 149, 153, 157, 161, 165, 169, 173, 177, 181, 185, 189,
                                  194, 198, 202, 206, 210, 214, 218, 222, 226, 230, 234, 238, 242, 246, 250, 254};

uint8_t Expand(uint32_t pixel, const Channel& c) {
  const uint32_t v = (pixel & c.mask) >> c.shift;
  if (c.bits >= 8) return static_cast<uint8_t>(v >> (c.bits - 8));
  if (c.bits == 6) return kSixBits[v];
  return static_cast<uint8_t>(v * 255 / ((1u << c.bits) - 1));
}

struct Info {
  int width = 0;
  int height = 0;  // rows, always positive
  bool topDown = false;
  int bits = 0;
  uint32_t compression = 0;
  uint32_t dataOffset = 0;
  Channel channels[4];  // R, G, B, A
  bool hasMasks = false;
  uint8_t palette[256][4] = {};  // R, G, B, A
  uint32_t paletteEntries = 0;
};

// Run-length data into one index per pixel (rows in file order: bottom first). Codes: count + index (a run),
// 0 + 0 (end of row), 0 + 1 (end of picture), 0 + 2 + dx + dy (move), 0 + n (n indices follow, padded to
// 16 bits). Writers pad rows past the picture's width (an 854-pixel row coded as 856), so a run or move that
// crosses the right edge keeps only the pixels inside; a run or move past the last row ends the picture.
bool DecodeRunLength(ByteReader& in, const Info& info, std::vector<uint8_t>* indices) {
  const size_t width = static_cast<size_t>(info.width);
  const size_t height = static_cast<size_t>(info.height);
  indices->assign(width * height, 0);
  const bool four = info.compression == 2;
  size_t x = 0, y = 0;
  for (;;) {
    uint8_t code[2];
    if (!in.Read(code, 2)) return false;
    if (code[0] > 0) {  // a run: with 4 bits, two indices alternate
      if (y >= height) return true;
      for (size_t i = 0; i < code[0] && x < width; ++i)
        (*indices)[y * width + x++] = four ? ((i & 1) ? (code[1] & 15) : (code[1] >> 4)) : code[1];
      continue;
    }
    if (code[1] == 0) {
      x = 0;
      ++y;
      continue;
    }
    if (code[1] == 1) return true;
    if (code[1] == 2) {
      uint8_t move[2];
      if (!in.Read(move, 2)) return false;
      x = x + move[0] < width ? x + move[0] : width;
      y += move[1];
      if (y >= height) return true;
      continue;
    }
    if (y >= height) return true;
    const size_t n = code[1];
    const size_t bytes = four ? (n + 1) / 2 : n;
    uint8_t literal[256];
    if (!in.Read(literal, bytes) || !in.Skip(static_cast<int64_t>(bytes & 1))) return false;
    for (size_t i = 0; i < n && x < width; ++i)
      (*indices)[y * width + x++] = four ? ((i & 1) ? (literal[i / 2] & 15) : (literal[i / 2] >> 4)) : literal[i];
  }
}

bool ReadInfo(ByteReader& in, Info* info) {
  uint32_t infoSize = 0, planes = 0, bits = 0;
  if (!in.Seek(10) || !in.U32LE(&info->dataOffset) || !in.U32LE(&infoSize)) return false;
  int64_t width = 0, height = 0;
  uint32_t colours = 0;
  if (infoSize == 12) {
    uint32_t w = 0, h = 0;
    if (!in.U16LE(&w) || !in.U16LE(&h) || !in.U16LE(&planes) || !in.U16LE(&bits)) return false;
    width = w;
    height = h;
  } else if (infoSize >= 40 && infoSize <= 124) {
    uint32_t w = 0, h = 0, unused = 0;
    if (!in.U32LE(&w) || !in.U32LE(&h) || !in.U16LE(&planes) || !in.U16LE(&bits) || !in.U32LE(&info->compression) ||
        !in.U32LE(&unused) || !in.U32LE(&unused) || !in.U32LE(&unused) || !in.U32LE(&colours) || !in.U32LE(&unused))
      return false;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
  } else {
    return false;
  }
  info->topDown = height < 0;
  if (info->topDown) height = -height;
  if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension) return false;
  info->width = static_cast<int>(width);
  info->height = static_cast<int>(height);
  info->bits = static_cast<int>(bits);
  switch (info->compression) {
    case 0:
      if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
      break;
    case 1:
    case 2:
      if (info->topDown || bits != (info->compression == 1 ? 8u : 4u)) return false;
      break;
    case 3:
      if (bits != 16 && bits != 32) return false;
      break;
    default:
      return false;
  }

  // Channel masks: in the header from 52 bytes on (the alpha mask from 56), else after a 40-byte header.
  uint32_t masks[4] = {};
  const int64_t afterHeader = 14 + static_cast<int64_t>(infoSize);
  if (info->compression == 3) {
    const int inHeader = infoSize >= 56 ? 4 : infoSize >= 52 ? 3 : 0;
    if (!in.Seek(inHeader > 0 ? 54 : afterHeader)) return false;
    for (int i = 0; i < (inHeader > 0 ? inHeader : 3); ++i)
      if (!in.U32LE(&masks[i])) return false;
    info->hasMasks = true;
  } else if (bits == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bits == 32) {
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = 0xFF000000u;
  }
  for (int i = 0; i < 4; ++i)
    if (!MakeChannel(masks[i], &info->channels[i])) return false;

  // The palette: after the header (and the masks of a 40-byte header), entries of 3 bytes with the core header
  // and 4 otherwise; as many as the header says (all when it says 0), at most 256.
  if (bits <= 8) {
    const int64_t start = afterHeader + (infoSize == 40 && info->compression == 3 ? 12 : 0);
    const int entryBytes = infoSize == 12 ? 3 : 4;
    const uint32_t all = 1u << bits;
    const uint32_t count = colours == 0 || colours > all ? all : colours;
    if (!in.Seek(start)) return false;
    for (auto& entry : info->palette) entry[3] = 255;
    info->paletteEntries = count;
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t bgr[4];
      if (!in.Read(bgr, static_cast<size_t>(entryBytes))) return false;
      info->palette[i][0] = bgr[2];
      info->palette[i][1] = bgr[1];
      info->palette[i][2] = bgr[0];
    }
  }
  return in.Seek(info->dataOffset);
}

}  // namespace

bool DecodeBmp(ByteReader& in, Picture* picture) {
  Info info;
  if (!ReadInfo(in, &info)) return false;
  const size_t width = static_cast<size_t>(info.width);
  const size_t height = static_cast<size_t>(info.height);
  const size_t count = width * height;

  std::vector<uint8_t> indices;  // run-length images: one index per pixel, bottom row first
  std::vector<uint8_t> stored;   // other images: the rows as stored
  const size_t stride = (width * static_cast<size_t>(info.bits) + 31) / 32 * 4;
  if (info.compression == 1 || info.compression == 2) {
    if (!DecodeRunLength(in, info, &indices)) return false;
  } else {
    stored.resize(stride * height);
    if (!in.Read(stored.data(), stored.size())) return false;
  }

  auto* pixels = static_cast<uint8_t*>(std::malloc(count * 4));
  if (pixels == nullptr) return false;
  bool anyAlpha = false;
  const Channel* ch = info.channels;
  for (size_t row = 0; row < height; ++row) {
    const size_t y = info.topDown ? row : height - 1 - row;
    uint8_t* dst = pixels + y * width * 4;
    const uint8_t* src = stored.empty() ? nullptr : stored.data() + row * stride;
    for (size_t x = 0; x < width; ++x, dst += 4) {
      if (!indices.empty()) {
        std::memcpy(dst, info.palette[indices[row * width + x]], 4);
        continue;
      }
      switch (info.bits) {
        case 1:
        case 4:
        case 8: {
          const size_t bit = x * static_cast<size_t>(info.bits);
          const unsigned index = (src[bit / 8] >> (8 - info.bits - bit % 8)) & ((1u << info.bits) - 1);
          if (index >= info.paletteEntries) {  // a colour the palette does not have
            std::free(pixels);
            return false;
          }
          std::memcpy(dst, info.palette[index], 4);
          break;
        }
        case 24:
          dst[0] = src[x * 3 + 2], dst[1] = src[x * 3 + 1], dst[2] = src[x * 3], dst[3] = 255;
          break;
        default: {
          const uint8_t* p = src + x * (info.bits / 8);
          const uint32_t value = info.bits == 16
                                     ? static_cast<uint32_t>(p[0] | p[1] << 8)
                                     : static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
          for (int c = 0; c < 3; ++c) dst[c] = ch[c].bits > 0 ? Expand(value, ch[c]) : 0;
          dst[3] = ch[3].bits > 0 ? Expand(value, ch[3]) : 255;
          anyAlpha = anyAlpha || (ch[3].bits > 0 && dst[3] != 0);
          break;
        }
      }
    }
  }
  const bool alpha = info.channels[3].bits > 0;
  if (alpha && !anyAlpha && !info.hasMasks)  // no masks and every fourth byte 0: it is unused, the picture opaque
    for (size_t i = 0; i < count; ++i) pixels[i * 4 + 3] = 255;
  picture->width = info.width;
  picture->height = info.height;
  picture->alpha = alpha;
  picture->pixels = pixels;
  return true;
}

}  // namespace image_tool
