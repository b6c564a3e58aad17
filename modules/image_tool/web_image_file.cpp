// The decoder module's platform half in the web build: files opened with the C library (the page's virtual file
// system), PNG decoded by libpng and JPEG by libjpeg, both built from third_party/.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

// After <cstdio>: the library's header uses FILE and size_t without including their headers.
#include <jpeglib.h>

#include "image_file.h"
#include "png_keyed.h"

namespace image_tool {

namespace {

// Whether the decoded picture has transparency, as the header tells it: an alpha channel, or a transparency
// chunk whose key or palette alphas make some pixel less than opaque.
bool PngHasAlpha(const ImageHeader& header) {
  if (header.pngColorType == 4 || header.pngColorType == 6) return true;
  if (!header.pngHasTransparency) return false;
  if (header.pngColorType != 3) return true;  // a grey or RGB colour key
  for (int i = 0; i < header.pngTransparencyLength && i < header.pngPaletteEntries && i < 256; ++i)
    if (header.pngTransparency[i] != 255) return true;
  return false;
}

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegMessage(j_common_ptr) {}

// Everything live across setjmp, outside the function whose locals longjmp may undo.
struct JpegDecode {
  jpeg_decompress_struct info{};
  JpegError error{};
  uint8_t* pixels = nullptr;
  uint8_t* row = nullptr;
};

bool RunJpeg(JpegDecode& d, FILE* file, const ImageHeader& header) {
  if (setjmp(d.error.jump)) return false;
  jpeg_stdio_src(&d.info, file);
  jpeg_read_header(&d.info, TRUE);
  d.info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d.info);
  const JDIMENSION width = d.info.output_width;
  const JDIMENSION height = d.info.output_height;
  if (width != static_cast<JDIMENSION>(header.width) || height != static_cast<JDIMENSION>(header.height) ||
      d.info.output_components != 3)
    return false;
  d.pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * height * 4));
  d.row = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * 3));
  if (d.pixels == nullptr || d.row == nullptr) return false;
  while (d.info.output_scanline < height) {
    const JDIMENSION y = d.info.output_scanline;
    JSAMPROW rows[1] = {d.row};
    if (jpeg_read_scanlines(&d.info, rows, 1) != 1) return false;
    uint8_t* out = d.pixels + static_cast<size_t>(y) * width * 4;
    for (JDIMENSION x = 0; x < width; ++x) {
      out[x * 4 + 0] = d.row[x * 3 + 0];
      out[x * 4 + 1] = d.row[x * 3 + 1];
      out[x * 4 + 2] = d.row[x * 3 + 2];
      out[x * 4 + 3] = 255;
    }
  }
  jpeg_finish_decompress(&d.info);
  return true;
}

bool DecodeJpeg(FILE* file, const ImageHeader& header, Picture* picture) {
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  JpegDecode d;
  d.info.err = jpeg_std_error(&d.error.manager);
  d.error.manager.error_exit = JpegFail;
  d.error.manager.output_message = JpegMessage;
  jpeg_create_decompress(&d.info);
  const bool ok = RunJpeg(d, file, header);
  jpeg_destroy_decompress(&d.info);
  std::free(d.row);
  if (!ok) {
    std::free(d.pixels);
    return false;
  }
  picture->width = header.width;
  picture->height = header.height;
  picture->alpha = false;
  picture->pixels = d.pixels;
  return true;
}

class StdioImageFile final : public ImageFile {
 public:
  explicit StdioImageFile(FILE* file) : file_(file) {}
  ~StdioImageFile() override { std::fclose(file_); }
  StdioImageFile(const StdioImageFile&) = delete;
  StdioImageFile& operator=(const StdioImageFile&) = delete;

  int64_t Size() override {
    if (std::fseek(file_, 0, SEEK_END) != 0) return -1;
    return std::ftell(file_);
  }
  size_t ReadAt(int64_t offset, void* out, size_t count) override {
    if (offset < 0 || std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return 0;
    return std::fread(out, 1, count, file_);
  }
  bool DecodeWithLibrary(const ImageHeader& header, Picture* picture) override {
    switch (header.format) {
      case ImageFormat::kPng:
        // libpng's expansion to 8-bit RGBA is the keyed decoder's, for every PNG.
        if (!DecodeKeyedPng(*this, header, picture)) return false;
        picture->alpha = PngHasAlpha(header);
        return true;
      case ImageFormat::kJpeg:
        return DecodeJpeg(file_, header, picture);
      case ImageFormat::kGif:
      case ImageFormat::kTga:
      case ImageFormat::kBmp:
        break;
    }
    return false;
  }

 private:
  FILE* file_;
};

}  // namespace

std::unique_ptr<ImageFile> OpenImageFile(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return nullptr;
  std::unique_ptr<ImageFile> result(new (std::nothrow) StdioImageFile(file));
  if (result == nullptr) std::fclose(file);
  return result;
}

}  // namespace image_tool
