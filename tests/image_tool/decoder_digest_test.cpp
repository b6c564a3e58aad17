// The decoder module on a fixed set of files, bound to one table (data/decoded_digests.txt) that the Linux and
// the Windows builds both check: the same width, height, bits per pixel, alpha flag, binary-alpha property and
// pixel digest for every PNG, BMP, GIF and TGA file. JPEG decoders differ, so JPEG files (checked in, the
// Windows build has no encoder) are compared with the Linux module's pixels (checked in beside them) within a
// tolerance. The program finds image_tool.dll and its data folder beside itself.
//
// To rewrite the table and the JPEG pixels from the Linux module after a deliberate change:
//   KEBZO_WRITE_DIGESTS=1 build/bin/image_tool_digest_tests   (writes into tests/image_tool/data/)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/png_writer.h"
#include "image_tool/image_fixtures.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace kbz::test {
namespace {

namespace fs = std::filesystem;

// The folder of this program.
fs::path ProgramDir() {
#ifdef _WIN32
  std::wstring path(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(n);
  return fs::path(path).parent_path();
#else
  return fs::read_symlink("/proc/self/exe").parent_path();
#endif
}

const ImageDecoder* Module() {
  static const ImageDecoder* decoder = [] {
    const fs::path path = ProgramDir() / "image_tool.dll";
    U_GetInterfaceFn entry = nullptr;
#ifdef _WIN32
    // By full path, without falling back to the search order.
    HMODULE library = LoadLibraryExW(path.wstring().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library != nullptr)
      entry = reinterpret_cast<U_GetInterfaceFn>(reinterpret_cast<void*>(GetProcAddress(library, "U_GetInterface")));
#else
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) entry = reinterpret_cast<U_GetInterfaceFn>(dlsym(library, "U_GetInterface"));
#endif
    return entry != nullptr ? static_cast<const ImageDecoder*>(entry()) : nullptr;
  }();
  return decoder;
}

// The path as the module receives it: UTF-8.
std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

uint64_t Fnv1a(const uint8_t* data, size_t size) {
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
  return hash;
}

struct Result {
  bool ok = false;
  int width = 0, height = 0, bits = 0, flags = 0;
  Rgba pixels;
};

Result Decode(const fs::path& path) {
  Result result;
  DecodedImage image;
  std::memset(&image, 0x5A, sizeof image);
  image.pixels = nullptr;
  result.ok = Module()->U_LoadImage(&image, Utf8(path).c_str());
  if (!result.ok) return result;
  result.width = image.width;
  result.height = image.height;
  result.bits = image.bitsPerPixel;
  result.flags = image.flags;
  if (image.pixels != nullptr && image.width > 0 && image.height > 0)
    result.pixels.assign(image.pixels, image.pixels + static_cast<size_t>(image.width) * image.height * 4);
  Module()->U_ReleaseImage(&image);
  return result;
}

// One line of the table: name, then what the module gave ("refused" for a false result); JPEG files without
// their pixels.
std::string Line(const std::string& name, const Result& r) {
  if (!r.ok) return name + " refused";
  bool binary = true;
  for (size_t i = 3; i < r.pixels.size(); i += 4) binary = binary && (r.pixels[i] == 0 || r.pixels[i] == 255);
  char text[160];
  std::snprintf(text, sizeof text, " %d %d bits=%d flags=%d binary=%d fnv=%016llx", r.width, r.height, r.bits, r.flags,
                binary ? 1 : 0, static_cast<unsigned long long>(Fnv1a(r.pixels.data(), r.pixels.size())));
  if (name.starts_with("jpeg")) return name + std::string(text).substr(0, std::string(text).find(" binary="));
  return name + text;
}

// ---- The fixtures ---------------------------------------------------------------------------------------------

// A picture with every kind of alpha and colour changes in both directions (which exercises the PNG row
// filters).
Rgba Pattern(int width, int height) {
  Rgba out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out.insert(out.end(), {static_cast<uint8_t>(x * 29 + y * 3), static_cast<uint8_t>(255 - y * 21),
                             static_cast<uint8_t>((x * y * 7) ^ 0x55), static_cast<uint8_t>((x + y) * 37)});
  return out;
}

PngImage Png(int width, int height, tools::PngColorType type, int depth) {
  PngImage png;
  png.width = width;
  png.height = height;
  png.colorType = type;
  png.bitDepth = depth;
  const Rgba rgba = Pattern(width, height);
  const int channels = type == tools::kPngRgba ? 4 : type == tools::kPngRgb ? 3 : type == tools::kPngGreyAlpha ? 2 : 1;
  if (depth < 8) {
    const size_t rowBytes = (static_cast<size_t>(width) * depth + 7) / 8;
    png.rows.assign(rowBytes * height, 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const unsigned v = static_cast<unsigned>(x + 3 * y) % (1u << depth);
        const size_t bit = static_cast<size_t>(x) * depth;
        png.rows[rowBytes * y + bit / 8] |= static_cast<uint8_t>(v << (8 - depth - bit % 8));
      }
    return png;
  }
  for (size_t p = 0; p < static_cast<size_t>(width) * height; ++p) {
    const uint8_t* px = rgba.data() + p * 4;
    const uint8_t grey = static_cast<uint8_t>((px[0] + px[1] * 2 + px[2]) / 4);
    uint8_t samples[4] = {px[0], px[1], px[2], px[3]};
    if (channels <= 2) samples[0] = type == tools::kPngPalette ? static_cast<uint8_t>(p % 7) : grey;
    if (channels == 2) samples[1] = px[3];
    for (int c = 0; c < channels; ++c) {
      png.rows.push_back(samples[c]);
      if (depth == 16) png.rows.push_back(static_cast<uint8_t>(samples[c] ^ 0xA5));  // low byte differs
    }
  }
  return png;
}

std::vector<uint8_t> Palette(int entries) {
  std::vector<uint8_t> out;
  for (int i = 0; i < entries; ++i)
    out.insert(out.end(),
               {static_cast<uint8_t>(i * 40 + 5), static_cast<uint8_t>(200 - i * 25), static_cast<uint8_t>(i * i * 9)});
  return out;
}

using Fixtures = std::vector<std::pair<std::string, std::string>>;

void AddPngs(Fixtures& out) {
  struct Case {
    std::string name;
    PngImage png;
  };
  std::vector<Case> cases;
  auto add = [&](const std::string& name, PngImage png) { cases.push_back({name, std::move(png)}); };
  add("png_rgba8", Png(13, 9, tools::kPngRgba, 8));
  add("png_rgba16", Png(13, 9, tools::kPngRgba, 16));
  add("png_rgb8", Png(13, 9, tools::kPngRgb, 8));
  add("png_rgb16", Png(13, 9, tools::kPngRgb, 16));
  add("png_grey8", Png(13, 9, tools::kPngGrey, 8));
  add("png_grey16", Png(13, 9, tools::kPngGrey, 16));
  add("png_grey1", Png(13, 9, tools::kPngGrey, 1));
  add("png_grey2", Png(13, 9, tools::kPngGrey, 2));
  add("png_grey4", Png(13, 9, tools::kPngGrey, 4));
  add("png_grey_alpha8", Png(13, 9, tools::kPngGreyAlpha, 8));
  add("png_grey_alpha16", Png(13, 9, tools::kPngGreyAlpha, 16));
  {
    PngImage keyed = Png(13, 9, tools::kPngRgb, 8);
    keyed.transparency = {0, keyed.rows[3], 0, keyed.rows[4], 0, keyed.rows[5]};  // the second pixel's colour
    add("png_rgb8_key", keyed);
    PngImage keyed16 = Png(13, 9, tools::kPngRgb, 16);
    keyed16.transparency.assign(keyed16.rows.begin() + 6, keyed16.rows.begin() + 12);
    add("png_rgb16_key", keyed16);
    PngImage greyKey = Png(13, 9, tools::kPngGrey, 8);
    greyKey.transparency = {0, greyKey.rows[2]};
    add("png_grey8_key", greyKey);
    PngImage grey4Key = Png(13, 9, tools::kPngGrey, 4);
    grey4Key.transparency = {0, 5};
    add("png_grey4_key", grey4Key);
  }
  for (int depth : {1, 2, 4, 8}) {
    PngImage indexed = Png(13, 9, tools::kPngPalette, depth);
    indexed.palette = Palette(depth == 1 ? 2 : 7);
    if (depth < 8)  // indices of the bit pattern stay within the palette
      for (uint8_t& b : indexed.rows) b = depth == 2 ? static_cast<uint8_t>(b & 0x55) : depth == 4 ? b & 0x33 : b;
    add("png_palette" + std::to_string(depth), indexed);
  }
  {
    PngImage indexed = Png(13, 9, tools::kPngPalette, 8);
    indexed.palette = Palette(7);
    PngImage binary = indexed;
    binary.transparency = {255, 0};
    add("png_palette8_one_transparent", binary);
    PngImage graded = indexed;
    graded.transparency = {255, 128, 0, 64, 200};
    add("png_palette8_graded", graded);
    PngImage opaque = indexed;
    opaque.transparency = {255, 255, 255};
    add("png_palette8_trns_all_opaque", opaque);
  }
  // Interlaced: every pass shape, sizes that leave some passes empty.
  add("png_interlaced_rgba8", Png(13, 9, tools::kPngRgba, 8));
  add("png_interlaced_rgb16", Png(13, 9, tools::kPngRgb, 16));
  add("png_interlaced_grey2", Png(13, 9, tools::kPngGrey, 2));
  add("png_interlaced_grey_alpha8", Png(3, 2, tools::kPngGreyAlpha, 8));
  {
    PngImage indexed = Png(9, 13, tools::kPngPalette, 4);
    indexed.palette = Palette(7);
    for (uint8_t& b : indexed.rows) b &= 0x33;
    indexed.transparency = {0, 90};
    add("png_interlaced_palette4_trns", indexed);
  }
  for (const Case& c : cases) {
    const bool interlaced = c.name.find("interlaced") != std::string::npos;
    out.push_back({c.name, interlaced ? InterlacedPngBytes(c.png) : tools::EncodePng(c.png)});
  }
}

void AddBmps(Fixtures& out) {
  constexpr int kW = 11, kH = 7;
  const Rgba rgba = Pattern(kW, kH);
  out.push_back({"bmp24_bottom_up", Bmp24Bytes(kW, kH, rgba)});
  out.push_back({"bmp24_top_down", Bmp24Bytes(kW, -kH, rgba)});
  auto pixels = [&](auto pack) {
    std::vector<uint32_t> values;
    for (size_t p = 0; p < static_cast<size_t>(kW) * kH; ++p) values.push_back(pack(rgba.data() + p * 4, p));
    return values;
  };
  auto bmp = [&](const char* name, int bits, int height, int headerSize, int compression,
                 std::initializer_list<uint32_t> masks, auto pack, int paletteEntries = 0) {
    BmpLayout layout;
    layout.width = kW;
    layout.height = height;
    layout.bits = bits;
    layout.headerSize = headerSize;
    layout.compression = compression;
    int i = 0;
    for (uint32_t m : masks) layout.masks[i++] = m;
    for (int e = 0; e < paletteEntries; ++e) {
      layout.palette.insert(layout.palette.end(), {static_cast<uint8_t>(e * 9), static_cast<uint8_t>(255 - e * 15),
                                                   static_cast<uint8_t>(e * 31)});
      if (headerSize != 12) layout.palette.push_back(0);
    }
    PackBmpRows(layout, pixels(pack));
    out.push_back({name, BmpBytes(layout)});
  };
  auto bgra = [](const uint8_t* p, size_t) {
    return static_cast<uint32_t>(p[2]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[0]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
  };
  auto bgr0 = [&](const uint8_t* p, size_t i) { return bgra(p, i) & 0xFFFFFF; };
  auto rgb555 = [](const uint8_t* p, size_t) {
    return static_cast<uint32_t>(p[0] >> 3) << 10 | static_cast<uint32_t>(p[1] >> 3) << 5 | (p[2] >> 3u);
  };
  auto rgb565 = [](const uint8_t* p, size_t) {
    return static_cast<uint32_t>(p[0] >> 3) << 11 | static_cast<uint32_t>(p[1] >> 2) << 5 | (p[2] >> 3u);
  };
  auto index = [](int entries) {
    return [entries](const uint8_t*, size_t i) { return static_cast<uint32_t>(i % entries); };
  };
  bmp("bmp32_plain_alpha_bytes", 32, kH, 40, 0, {}, bgra);
  bmp("bmp32_plain_alpha_zero", 32, kH, 40, 0, {}, bgr0);
  bmp("bmp32_top_down", 32, -kH, 40, 0, {}, bgra);
  bmp("bmp32_fields_no_alpha", 32, kH, 40, 3, {0xFF0000, 0xFF00, 0xFF}, bgra);
  bmp("bmp32_v4_alpha_mask", 32, kH, 108, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, bgra);
  bmp("bmp32_v5_alpha_mask", 32, kH, 124, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, bgra);
  bmp("bmp32_v5_no_alpha_mask", 32, kH, 124, 3, {0xFF0000, 0xFF00, 0xFF, 0}, bgra);
  bmp("bmp16_555", 16, kH, 40, 0, {}, rgb555);
  bmp("bmp16_565_fields", 16, kH, 40, 3, {0xF800, 0x7E0, 0x1F}, rgb565);
  bmp("bmp8_palette", 8, kH, 40, 0, {}, index(23), 23);
  bmp("bmp8_palette_top_down", 8, -kH, 40, 0, {}, index(23), 23);
  bmp("bmp4_palette", 4, kH, 40, 0, {}, index(13), 16);
  bmp("bmp1_palette", 1, kH, 40, 0, {}, index(2), 2);
  bmp("bmp24_core_header", 24, kH, 12, 0, {}, bgr0);
  bmp("bmp8_core_header", 8, kH, 12, 0, {}, index(5), 5);
  {
    // Run-length, 8 and 4 bits: runs, an absolute run, a delta move and the end codes (11 x 3 pixels).
    BmpLayout rle;
    rle.width = 11;
    rle.height = 3;
    rle.bits = 8;
    rle.compression = 1;
    for (int e = 0; e < 4; ++e) rle.palette.insert(rle.palette.end(), {static_cast<uint8_t>(e * 60), 10, 200, 0});
    rle.data = {5,  1, 0, 4, 2, 3, 2, 1, 2, 0, 0, 0,  // bottom row: 5 x 1, absolute (2 3 2 1), 2 x 0, end of line
                0,  2, 3, 0, 8, 3, 0, 0,              // middle row: delta 3 right, 8 x 3, end of line
                11, 2, 0, 1};                         // top row: 11 x 2, end of bitmap
    out.push_back({"bmp8_rle", BmpBytes(rle)});
    rle.bits = 4;
    rle.compression = 2;
    rle.data = {5, 0x12, 0, 4, 0x23, 0x01, 2, 0x30, 0, 0,  // bottom row: 5 alternating, absolute 2 3 0 1, 2 x (3 0)
                0, 2,    2, 1, 9,    0x11, 0, 0,           // middle row: delta 2 right and 1 up, 9 x 1
                0, 1};                                     // end of bitmap
    out.push_back({"bmp4_rle", BmpBytes(rle)});
  }
  {
    // Run-length data as tools write it (6 x 3 pixels, 8 bits; the last 4 bits): rows padded past the width,
    // so runs, absolute runs and moves cross the right edge and keep only what lies inside; a run or move past
    // the top row ends the picture, whatever follows. The digests equal ImageMagick 6.9's pixels of these files.
    BmpLayout rle;
    rle.width = 6;
    rle.height = 3;
    rle.bits = 8;
    rle.compression = 1;
    for (int e = 0; e < 4; ++e) rle.palette.insert(rle.palette.end(), {static_cast<uint8_t>(e * 60), 10, 200, 0});
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"bmp8_rle_run_past_right_edge",
         {8, 1, 0, 0,          // 8 x 1: two past the edge
          3, 2, 5, 3, 0, 0,    // 3 x 2, then 5 x 3: two past the edge
          6, 1, 2, 2, 0, 1}},  // a full row, then 2 x 2 past the edge
        {"bmp8_rle_absolute_past_right_edge", {0, 8, 1, 2, 3, 1, 2, 3, 1, 2, 0, 0,  // 8 indices: two past
                                               4, 2, 0, 3, 1, 2, 3, 0, 0, 0,        // 4 x 2, 3 indices (padded)
                                               6, 3, 0, 1}},
        {"bmp8_rle_delta_past_right_edge",
         {2, 1, 0, 2, 5, 1,  // 2 x 1, a move 5 right (one past) and 1 up
          3, 3, 0, 0,        // on the right edge: dropped
          6, 2, 0, 1}},
        {"bmp8_rle_run_past_top",
         {6, 1, 0, 0, 6, 2, 0, 0, 6, 3, 0, 0,  // three full rows
          4, 1, 0, 0, 9}},                     // a run above them, then junk
        {"bmp8_rle_delta_past_top",
         {6, 1, 0, 0, 3, 2, 0, 2, 0, 5,  // a row and a half, a move 5 up,
          4, 3, 0, 0}},                  // a run and no end code
    };
    for (const auto& [name, data] : cases) {
      rle.data = data;
      out.push_back({name, BmpBytes(rle)});
    }
    rle.width = 5;
    rle.bits = 4;
    rle.compression = 2;
    rle.palette.resize(4 * 4);
    rle.data = {8, 0x12, 0,    0,                        // 8 alternating: three past the edge
                0, 7,    0x32, 0x10, 0x30, 0x00, 0, 0,   // 7 indices: two past
                0, 2,    3,    0,    4,    0x33, 0, 1};  // a move 3 right, 4 x 3: two past
    out.push_back({"bmp4_rle_past_right_edge", BmpBytes(rle)});
  }
  // Files written by ImageMagick 6.9 (run-length, 8 bits), whose rows are coded past the width (854 pixels as
  // 856, 2158 as 2160); their pixels are ImageMagick's reading of them (data/<name>.rgba).
  for (const char* name : {"im_rle8_854x6", "im_rle8_2158x3"})
    out.push_back({name, ReadAll(ProgramDir() / "image_tool_data" / (std::string(name) + ".bmp"))});
}

void AddGifs(Fixtures& out) {
  GifLayout gif;
  gif.width = 9;
  gif.height = 11;
  gif.bits = 3;
  gif.palette = Palette(8);
  for (int i = 0; i < 99; ++i) gif.indices.push_back(static_cast<uint8_t>((i * 5 + i / 9) % 8));
  out.push_back({"gif_plain", GifBytes(gif)});
  gif.compress = true;
  gif.interlaced = true;
  out.push_back({"gif_compressed_interlaced", GifBytes(gif)});
  gif.transparentIndex = 4;
  gif.localPalette = Palette(6);
  gif.secondFrame.assign(99, 1);
  out.push_back({"gif_transparent_local_table_two_frames", GifBytes(gif)});
}

void AddTgas(Fixtures& out) {
  constexpr int kW = 7, kH = 5;
  const Rgba rgba = Pattern(kW, kH);
  auto tga = [&](const char* name, int type, bool rle, int depth, bool topDown) {
    TgaLayout layout;
    layout.type = type;
    layout.runLength = rle;
    layout.depth = depth;
    layout.topDown = topDown;
    layout.width = kW;
    layout.height = kH;
    for (size_t p = 0; p < static_cast<size_t>(kW) * kH; ++p) {
      const uint8_t* px = rgba.data() + p * 4;
      // Pairs of equal pixels, so that run-length packets of several pixels occur.
      const uint8_t* src = rgba.data() + (p & ~size_t{1}) * 4;
      if (type == 1 || type == 3) {
        layout.pixels.push_back(type == 1 ? static_cast<uint8_t>((p / 2) % 6) : src[1]);
      } else if (depth == 16) {
        const uint32_t v = static_cast<uint32_t>(src[0] >> 3) << 10 | static_cast<uint32_t>(src[1] >> 3) << 5 |
                           (src[2] >> 3u) | (p % 3 == 0 ? 0x8000u : 0);
        layout.pixels.insert(layout.pixels.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
      } else {
        layout.pixels.insert(layout.pixels.end(), {src[2], src[1], src[0]});
        if (depth == 32) layout.pixels.push_back(px[3]);
      }
    }
    if (type == 1)
      for (int e = 0; e < 6; ++e)
        layout.colorMap.insert(layout.colorMap.end(), {static_cast<uint8_t>(e * 7), static_cast<uint8_t>(e * 40),
                                                       static_cast<uint8_t>(250 - e * 30)});
    out.push_back({name, TgaBytes(layout)});
  };
  tga("tga24", 2, false, 24, false);
  tga("tga24_top_down", 2, false, 24, true);
  tga("tga32", 2, false, 32, true);
  tga("tga32_rle", 2, true, 32, false);
  tga("tga16", 2, false, 16, false);
  tga("tga16_rle", 2, true, 16, true);
  tga("tga_grey", 3, false, 8, false);
  tga("tga_grey_rle", 3, true, 8, true);
  tga("tga_mapped", 1, false, 8, true);
  tga("tga_mapped_rle", 1, true, 8, false);
}

Fixtures AllFixtures() {
  Fixtures out;
  AddPngs(out);
  AddBmps(out);
  AddGifs(out);
  AddTgas(out);
  // Refusals: the same on every platform.
  out.push_back({"refused_empty", ""});
  out.push_back({"refused_text", "not an image, only words\r\n"});
  std::string cut = out.front().second;
  cut.resize(cut.size() / 2);
  out.push_back({"refused_png_cut", cut});
  std::string badCrc = out.front().second;
  badCrc[40] = static_cast<char>(badCrc[40] ^ 0x40);  // inside the image data
  out.push_back({"refused_png_bad_crc", badCrc});
  std::string huge = out.front().second;  // claims 16384 x 16384 with the data of 13 x 9
  PutU32BE(huge, 16, 16384);
  PutU32BE(huge, 20, 16384);
  FixPngChunkCrc(huge, 8);
  out.push_back({"refused_png_claiming_16384_square", huge});
  std::string jpeg = ReadAll(ProgramDir() / "image_tool_data" / "colour_420.jpg");
  out.push_back({"jpeg_sizes_and_flags", jpeg});  // the pixels differ between decoders: not in the line
  jpeg.resize(jpeg.size() / 2);
  out.push_back({"refused_jpeg_cut", jpeg});
  return out;
}

// ---- The tests ------------------------------------------------------------------------------------------------

class DecoderDigestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Module(), nullptr) << "image_tool.dll did not load from " << Utf8(ProgramDir());
    dir_ = fs::temp_directory_path() / ("kbz_digests_" + std::to_string(
#ifdef _WIN32
                                                             GetCurrentProcessId()
#else
                                                             getpid()
#endif
                                                                 ));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (std::getenv("KEBZO_KEEP_TEST_DIRS") != nullptr) {
      std::printf("fixtures kept in %s\n", Utf8(dir_).c_str());
      return;
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path Put(const fs::path& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static fs::path DataDir() { return ProgramDir() / "image_tool_data"; }
  // Where KEBZO_WRITE_DIGESTS writes: the source tree's data folder.
  static fs::path SourceDataDir() { return fs::path(KEBZO_IMAGE_DATA_SOURCE_DIR); }
  static bool Writing() { return std::getenv("KEBZO_WRITE_DIGESTS") != nullptr; }

  fs::path dir_;
};

TEST_F(DecoderDigestTest, EveryFixtureMatchesTheTable) {
  std::map<std::string, std::string> table;
  std::istringstream lines(ReadAll(DataDir() / "decoded_digests.txt"));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    table[line.substr(0, line.find(' '))] = line;
  }
  std::string written =
      "# name width height bits=<bitsPerPixel> flags=<flags> binary=<every alpha 0 or 255> "
      "fnv=<FNV-1a 64 of the pixels>\n";
  for (const auto& [name, bytes] : AllFixtures()) {
    const std::string line = Line(name, Decode(Put(name, bytes)));
    written += line + "\n";
    if (Writing()) continue;
    const auto expected = table.find(name);
    ASSERT_NE(expected, table.end()) << "not in the table: " << line;
    EXPECT_EQ(line, expected->second);
  }
  if (Writing()) {
    std::ofstream(SourceDataDir() / "decoded_digests.txt", std::ios::binary) << written;
    GTEST_SKIP() << "wrote " << Utf8(SourceDataDir() / "decoded_digests.txt");
  }
}

// Run-length BMP files as ImageMagick writes them (rows coded past the width): every pixel as ImageMagick
// itself reads them.
TEST_F(DecoderDigestTest, ToolWrittenRunLengthBmpsMatchTheToolsPixels) {
  for (const char* name : {"im_rle8_854x6", "im_rle8_2158x3"}) {
    const Result r = Decode(DataDir() / (std::string(name) + ".bmp"));
    ASSERT_TRUE(r.ok) << name;
    const std::string reference = ReadAll(DataDir() / (std::string(name) + ".rgba"));
    ASSERT_EQ(reference.size(), r.pixels.size()) << name;
    size_t first = reference.size();
    for (size_t i = 0; i < reference.size() && first == reference.size(); ++i)
      if (static_cast<uint8_t>(reference[i]) != r.pixels[i]) first = i;
    EXPECT_EQ(first, reference.size()) << name << ": first difference at pixel " << first / 4 << " ("
                                       << first / 4 % static_cast<size_t>(r.width) << ", "
                                       << first / 4 / static_cast<size_t>(r.width) << ")";
  }
}

// JPEG: the sizes and flags exactly; the pixels within a tolerance of the Linux module's. Decoders may
// reconstruct the colour planes that 4:2:0 files store at half size differently (smooth or blocky), which moves
// colours near hard colour edges a long way but hardly moves brightness; files with full-size colour planes
// must come out nearly the same. Measured under Wine's WIC against the Linux module: 4:4:4 largest 1, mean
// 0.005; grey identical; 4:2:0 largest 46, mean 4.5, brightness 7.3; progressive 4:2:0 largest 36, mean 4.8,
// brightness 12.9 (clipped saturated colours at the edges of the red box).
TEST_F(DecoderDigestTest, JpegCloseToTheLinuxPixels) {
  struct Case {
    const char* name;
    int bits;
    int maxChannel;      // the largest difference of one channel
    double meanChannel;  // the mean difference over all colour channels
    int maxLuma;         // the largest difference of brightness (0.299 R + 0.587 G + 0.114 B)
  };
  const Case cases[] = {
      {"colour_444", 24, 2, 0.1, 2},
      {"grey", 8, 2, 0.1, 2},
      {"colour_420", 24, 64, 6.0, 16},
      {"progressive_420", 24, 64, 6.0, 16},
  };
  for (const Case& c : cases) {
    const Result r = Decode(DataDir() / (std::string(c.name) + ".jpg"));
    ASSERT_TRUE(r.ok) << c.name;
    EXPECT_EQ(r.width, 40) << c.name;
    EXPECT_EQ(r.height, 24) << c.name;
    EXPECT_EQ(r.bits, c.bits) << c.name;
    EXPECT_EQ(r.flags, 0) << c.name;
    const std::string rgbaName = std::string(c.name) + ".rgba";
    if (Writing()) {
      std::ofstream(SourceDataDir() / rgbaName, std::ios::binary)
          .write(reinterpret_cast<const char*>(r.pixels.data()), static_cast<std::streamsize>(r.pixels.size()));
      continue;
    }
    const std::string reference = ReadAll(DataDir() / rgbaName);
    ASSERT_EQ(reference.size(), r.pixels.size()) << c.name;
    int largest = 0;
    double largestLuma = 0;
    uint64_t sum = 0;
    for (size_t p = 0; p < reference.size(); p += 4) {
      EXPECT_EQ(r.pixels[p + 3], 255) << c.name << " alpha at pixel " << p / 4;
      double luma = 0;
      for (int ch = 0; ch < 3; ++ch) {
        const int d = static_cast<int>(r.pixels[p + ch]) - static_cast<uint8_t>(reference[p + ch]);
        largest = std::abs(d) > largest ? std::abs(d) : largest;
        sum += static_cast<uint64_t>(std::abs(d));
        luma += d * (ch == 0 ? 0.299 : ch == 1 ? 0.587 : 0.114);
      }
      largestLuma = std::abs(luma) > largestLuma ? std::abs(luma) : largestLuma;
    }
    const double mean = static_cast<double>(sum) / static_cast<double>(reference.size() / 4 * 3);
    std::printf("%s: largest channel difference %d, mean %.3f, largest brightness difference %.2f\n", c.name, largest,
                mean, largestLuma);
    EXPECT_LE(largest, c.maxChannel) << c.name;
    EXPECT_LE(mean, c.meanChannel) << c.name;
    EXPECT_LE(largestLuma, c.maxLuma) << c.name;
  }
}

// A name with letters outside ASCII reaches the file: the path is UTF-8 on every platform.
TEST_F(DecoderDigestTest, Utf8PathsAndRefusals) {
  const Fixtures fixtures = AllFixtures();
  const fs::path path = Put(fs::path(u8"bild-\u00e4\u00df-\u65e5.png"), fixtures.front().second);
  const Result r = Decode(path);
  ASSERT_TRUE(r.ok) << Utf8(path);
  EXPECT_EQ(Line(fixtures.front().first, r),
            Line(fixtures.front().first, Decode(Put("plain.png", fixtures.front().second))));

  // What the host asks for and must see refused: a missing file, a folder, its frame buffer's name, bad UTF-8.
  for (const std::string& missing :
       {Utf8(dir_ / "missing.png"), Utf8(dir_), std::string("KBZ_FRAME_BUFFER"), Utf8(dir_) + "/\xC3(.png"}) {
    DecodedImage image{};
    EXPECT_FALSE(Module()->U_LoadImage(&image, missing.c_str())) << missing;
  }
  DecodedImage image{};
  EXPECT_FALSE(Module()->U_LoadImage(&image, nullptr));
  EXPECT_FALSE(Module()->U_LoadImage(nullptr, Utf8(path).c_str()));
  Module()->U_ReleaseImage(nullptr);
  Module()->U_ReleaseImage(&image);
}

#ifdef _WIN32
// COM on the calling thread: the module decodes whether the thread has none, a single-threaded apartment or the
// multithreaded one, and leaves it as it found it.
TEST_F(DecoderDigestTest, DecodesInEveryComStateAndLeavesItAsItWas) {
  const Fixtures fixtures = AllFixtures();
  const fs::path png = Put("com.png", fixtures.front().second);
  const fs::path jpeg = DataDir() / "colour_444.jpg";
  const std::string expected = Line("png", Decode(png));
  struct Case {
    const char* name;
    bool initialise;
    DWORD apartment;
  };
  for (const Case& c : {Case{"no COM", false, 0}, Case{"single-threaded", true, COINIT_APARTMENTTHREADED},
                        Case{"multithreaded", true, COINIT_MULTITHREADED}}) {
    if (c.initialise) {
      ASSERT_EQ(CoInitializeEx(nullptr, c.apartment), S_OK) << c.name;
    }
    EXPECT_EQ(Line("png", Decode(png)), expected) << c.name;
    EXPECT_TRUE(Decode(jpeg).ok) << c.name;
    if (c.initialise) {
      // Still initialised in the same apartment: a second call counts up (S_FALSE), then both are undone.
      EXPECT_EQ(CoInitializeEx(nullptr, c.apartment), S_FALSE) << c.name;
      CoUninitialize();
      CoUninitialize();
    }
    // Nothing left behind: COM starts afresh.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK) << c.name;
    CoUninitialize();
  }
}
#endif

}  // namespace
}  // namespace kbz::test
