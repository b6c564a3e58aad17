// The audio capture: a 16-bit stereo PCM WAV whose header sizes are written when it is finished.
#include <cstring>

#include "platform/common/capture.h"

namespace kbz::platform {

namespace {

// The RIFF size field holds 36 + data bytes in 32 bits, which is where the 36 comes from.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;  // what a WAV header can describe

// Little-endian, as WAV fields are.
void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The 44-byte header of a 16-bit stereo PCM WAV.
void WavHeader(uint8_t* h, int32_t rate, uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  PutU32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  // This is the format chunk: 16 bytes long, format 1 (PCM), 2 channels, a byte rate of rate x 4
  // and a block of 4 bytes, since each frame is two 16-bit samples.
  PutU32(h + 16, 16);
  PutU16(h + 20, 1);
  PutU16(h + 22, 2);
  PutU32(h + 24, static_cast<uint32_t>(rate));
  PutU32(h + 28, static_cast<uint32_t>(rate) * 4);
  PutU16(h + 32, 4);
  PutU16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  PutU32(h + 40, dataBytes);
}

}  // namespace

WavCapture::~WavCapture() {
  if (file_ != nullptr) std::fclose(file_);
}

bool WavCapture::Open(const std::string& path, int32_t rate) {
  // A second Open while a file is open keeps that file and its rate and reports success.
  if (file_ != nullptr) return true;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    std::fprintf(stderr, "kebzo: cannot write the audio capture '%s'\n", path.c_str());
    return false;
  }
  rate_ = rate;
  dataBytes_ = 0;
  uint8_t header[44];
  WavHeader(header, rate, 0);
  // The header goes out with zero sizes and Finish rewrites it; a file closed by the destructor
  // keeps these zeros.
  std::fwrite(header, 1, sizeof header, file_);
  return true;
}

void WavCapture::Append(const int16_t* frames, uint32_t count) {
  // A frame is 4 bytes. An append that would pass the limit is dropped whole, while a later,
  // smaller one may still fit.
  if (file_ == nullptr || dataBytes_ + 4ull * count > kMaxDataBytes) return;
  std::fwrite(frames, 4, count, file_);
  dataBytes_ += 4ull * count;
}

void WavCapture::Finish() {
  if (file_ == nullptr) return;
  uint8_t header[44];
  // The cast cannot lose bits, since Append keeps dataBytes_ within kMaxDataBytes.
  WavHeader(header, rate_, static_cast<uint32_t>(dataBytes_));
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(header, 1, sizeof header, file_);
  std::fclose(file_);
  file_ = nullptr;
}

}  // namespace kbz::platform
