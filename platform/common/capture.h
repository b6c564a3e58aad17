// What a run captures, for every backend: the picture as the display showed it (surface bytes at 32, 24 or
// 16 bits, a nearest-neighbour stretch, the widening to 8-bit RGB) written by --screenshot as a PNG, and the
// mixed audio written by --audio-out as a 16-bit stereo WAV.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/common/memory_surface.h"

namespace kbz::platform {

// Surface bytes with packed rows (width x bytes per pixel each).
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;  // 32 (B, G, R, x), 24 (B, G, R) or 16 (5-6-5, little-endian)
  std::vector<uint8_t> bytes;

  bool empty() const { return width <= 0 || height <= 0 || bytes.empty(); }
  // Copies width x height pixels from rows pitch bytes apart.
  void Capture(const uint8_t* bits, int32_t pitch, int32_t width, int32_t height, int32_t depth);
  // Copies the source stretched to width x height, each target pixel taking the source pixel at
  // (x * source width / width, y * source height / height).
  void CaptureStretched(const uint8_t* bits, int32_t pitch, int32_t sourceWidth, int32_t sourceHeight, int32_t depth,
                        int32_t width, int32_t height);
};

// 8-bit R, G, B triples, rows packed. 16-bit pixels widen by bit replication (r8 = r5 << 3 | r5 >> 2,
// g8 = g6 << 2 | g6 >> 4, b8 = b5 << 3 | b5 >> 2).
std::vector<uint8_t> PictureToRgb(const Picture& picture);

// Writes an 8-bit RGB PNG; false with a message when the file cannot be written.
bool WritePngRgb(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgb,
                 std::string* error);

// The screenshot of a run: the picture, or a message on standard error when there is none or it cannot be
// written.
void WriteScreenshot(const std::string& path, const Picture& picture);

// A 16-bit stereo PCM WAV written as the output is produced; Finish fills in the header's sizes.
class WavCapture {
 public:
  WavCapture() = default;
  WavCapture(const WavCapture&) = delete;
  WavCapture& operator=(const WavCapture&) = delete;
  // Closes the file as it stands.
  ~WavCapture();

  // Creates the file with the header of an empty capture at `rate` frames a second; false, with a message
  // on standard error, when it cannot be created.
  bool Open(const std::string& path, int32_t rate);
  // Appends `count` interleaved stereo frames while the data stays within what a WAV header can describe.
  void Append(const int16_t* frames, uint32_t count);
  // Writes the header's sizes and closes the file (nothing when it is not open).
  void Finish();
  bool isOpen() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
  int32_t rate_ = 0;
  uint64_t dataBytes_ = 0;
};

}  // namespace kbz::platform
