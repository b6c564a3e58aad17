// Writes the JPEG files of this folder (checked in: the Windows build has no JPEG encoder). Run once by hand:
//   g++ -std=c++20 make_jpegs.cpp -o /tmp/make_jpegs -ljpeg && /tmp/make_jpegs .
// Each picture is smooth gradients with a few hard edges, 40 x 24 pixels (not a multiple of the 16-pixel
// blocks, so the decoders' edge handling counts too).
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <string>
#include <vector>

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 24;

std::vector<unsigned char> Picture(int components) {
  std::vector<unsigned char> out;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool box = x >= 10 && x < 26 && y >= 6 && y < 18;
      const int r = box ? 230 : x * 6;
      const int g = box ? 40 : y * 10;
      const int b = box ? 60 : 255 - x * 3 - y * 2;
      if (components == 1)
        out.push_back(static_cast<unsigned char>((r * 3 + g * 6 + b) / 10));
      else
        out.insert(out.end(),
                   {static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b)});
    }
  return out;
}

bool Write(const std::string& path, int components, int quality, bool fullChroma, bool progressive) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (fullChroma && components == 3)
    for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  const std::vector<unsigned char> pixels = Picture(components);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(pixels.data()) + info.next_scanline * kWidth * components;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  const bool ok = Write(dir + "/colour_420.jpg", 3, 90, false, false) &&
                  Write(dir + "/colour_444.jpg", 3, 95, true, false) && Write(dir + "/grey.jpg", 1, 90, false, false) &&
                  Write(dir + "/progressive_420.jpg", 3, 85, false, true);
  return ok ? 0 : 1;
}
