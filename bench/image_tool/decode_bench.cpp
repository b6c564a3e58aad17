// Decoding a 640 x 480 picture through image_tool.dll (header checks, decoding, conversion to R, G, B, A) side by
// side with the library alone (load and convert to the same layout), per format.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/png_writer.h"
#include "kebzo/image_decoder.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Loads image_tool.dll once, on first call, and keeps its decoder table. The result is null when
// the library or its U_GetInterface symbol is missing, and that null is kept too, so DecoderModule
// skips rather than retrying.
const ImageDecoder* Decoder() {
  static const ImageDecoder* decoder = [] {
    void* library = dlopen(KEBZO_BENCH_BIN_DIR "/image_tool.dll", RTLD_NOW | RTLD_LOCAL);
    auto entry = library ? reinterpret_cast<U_GetInterfaceFn>(dlsym(library, "U_GetInterface")) : nullptr;
    return entry ? static_cast<const ImageDecoder*>(entry()) : nullptr;
  }();
  return decoder;
}

// A picture with smooth areas and detail, written once per format into a scratch folder.
struct Files {
  std::string dir, png, jpeg, bmp, tga;
  Files() {
    char pattern[] = "/tmp/kebzo_bench_XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the new folder's name; if it
    // fails, the files go to /tmp.
    dir = mkdtemp(pattern) ? pattern : "/tmp";
    std::vector<uint8_t> rgba;
    // Red rises across, green rises down and blue comes from x ^ y for fine detail. Alpha
    // alternates in 16-pixel checks: ((x / 16 + y / 16) & 1) * 127 + 128 gives 128 or 255.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        rgba.insert(rgba.end(),
                    {static_cast<uint8_t>(x * 255 / kWidth), static_cast<uint8_t>(y * 255 / kHeight),
                     static_cast<uint8_t>((x ^ y) & 0xFF), static_cast<uint8_t>(((x / 16 + y / 16) & 1) * 127 + 128)});
    png = dir + "/p.png";
    kbz::tools::WriteRgbaPng(png, kWidth, kHeight, rgba.data());
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), kWidth, kHeight, 32, kWidth * 4, SDL_PIXELFORMAT_RGBA32);
    // JPEG and BMP are written from this RGB24 copy, so they carry no alpha.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_RGB24, 0);
    jpeg = dir + "/p.jpg";
    IMG_SaveJPG(rgb, jpeg.c_str(), 90);
    bmp = dir + "/p.bmp";
    SDL_SaveBMP(rgb, bmp.c_str());
    // TGA: 32-bit, rows top first.
    tga = dir + "/p.tga";
    std::string bytes(18, '\0');
    bytes[2] = 2;
    // Width and height are stored low byte first: 640 = 0x280 becomes 0x80, 0x02, and 480 = 0x1E0
    // becomes 0xE0, 0x01.
    bytes[12] = kWidth & 0xFF, bytes[13] = kWidth >> 8, bytes[14] = kHeight & 0xFF, bytes[15] = kHeight >> 8;
    bytes[16] = 32, bytes[17] = 0x28;
    // Each RGBA pixel is appended with its bytes in the order B, G, R, A.
    for (size_t i = 0; i < rgba.size(); i += 4)
      bytes += {static_cast<char>(rgba[i + 2]), static_cast<char>(rgba[i + 1]), static_cast<char>(rgba[i]),
                static_cast<char>(rgba[i + 3])};
    FILE* file = std::fopen(tga.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(source);
  }
  ~Files() {
    for (const std::string& path : {png, jpeg, bmp, tga}) std::remove(path.c_str());
    rmdir(dir.c_str());
  }
};

const Files& TheFiles() {
  // Written once, on first use, and removed when the program exits.
  static Files files;
  return files;
}

// Maps the benchmark argument to a file; any value above 2 falls to TGA.
const std::string& PathOf(int format) {
  const Files& f = TheFiles();
  switch (format) {
    case 0:
      return f.png;
    case 1:
      return f.jpeg;
    case 2:
      return f.bmp;
    default:
      return f.tga;
  }
}

void DecoderModule(benchmark::State& state) {
  const std::string& path = PathOf(static_cast<int>(state.range(0)));
  const ImageDecoder* decoder = Decoder();
  if (decoder == nullptr) {
    state.SkipWithError("image_tool.dll did not load");
    return;
  }
  for (auto _ : state) {
    DecodedImage image{};
    // Each iteration decodes and then releases, so the time includes the allocation and freeing of
    // the pixels.
    if (!decoder->U_LoadImage(&image, path.c_str())) {
      state.SkipWithError("decode failed");
      return;
    }
    benchmark::DoNotOptimize(image.pixels);
    decoder->U_ReleaseImage(&image);
  }
  // Items are pixels per decode, so the rate reads as pixels per second for every format.
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void LibraryAlone(benchmark::State& state) {
  const std::string& path = PathOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    SDL_Surface* surface = IMG_Load(path.c_str());
    // The conversion to RGBA32 gives the same layout as the decoder's output, so both sides do the
    // same work.
    SDL_Surface* rgba = surface ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (rgba == nullptr) {
      state.SkipWithError("decode failed");
      return;
    }
    benchmark::DoNotOptimize(rgba->pixels);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(surface);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// Argument: 0 PNG, 1 JPEG, 2 BMP, 3 TGA.
BENCHMARK(DecoderModule)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
// Both sides run over arguments 0 to 3, giving one pair per format.
BENCHMARK(LibraryAlone)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
