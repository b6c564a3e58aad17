// The asset tools' PNG files, encoded by the shared encoder.
#include "common/png_writer.h"

#include <cstdio>

namespace kbz::tools {

namespace {

// Each side is capped at 2^20 pixels, so width * height * 4 (at most 2^42) fits easily in the
// size_t arithmetic below.
constexpr int kMaxSide = 1 << 20;

}  // namespace

std::string EncodePng(const PngImage& image) {
  if (image.width > kMaxSide || image.height > kMaxSide) return {};
  return platform::EncodePng(image, platform::PngOptions{platform::PngRowFilter::kSmallest, 9});
}

bool WritePng(const std::string& path, const PngImage& image) {
  const std::string bytes = EncodePng(image);
  // An empty encoding is returned before fopen, so a refused image neither creates nor truncates
  // the file.
  if (bytes.empty()) return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose runs even after a short write so the handle is released, and a failed close also counts
  // as failure.
  return std::fclose(file) == 0 && written;
}

bool WriteRgbaPng(const std::string& path, int width, int height, const uint8_t* rgba) {
  if (rgba == nullptr || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
  PngImage image;
  image.width = width;
  image.height = height;
  image.colorType = kPngRgba;
  // The caller's buffer must hold exactly width * height * 4 packed bytes, with no row padding.
  image.rows.assign(rgba, rgba + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  return WritePng(path, image);
}

}  // namespace kbz::tools
