// The headless sound device: the software mixer driven by the virtual clock, and the --audio-out capture.
#include "platform/headless/sound_headless.h"

#include <algorithm>
#include <cstring>

namespace kbz::platform {

namespace {

constexpr uint64_t kMaxCaptureBytes = 0xFFFFFFFFull - 36;  // what a WAV header can describe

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

// Output frames from the clock's start up to ms.
uint64_t FramesAt(uint64_t ms, int32_t rate) { return ms * static_cast<uint64_t>(rate) / 1000; }

}  // namespace

HeadlessSoundDevice::HeadlessSoundDevice(HeadlessContext& context) : context_(context) {
  SetWriteLead(static_cast<uint32_t>(std::max(1, context_.options.audioPeriodFrames)));
  context_.clock.AddListener([this](uint64_t from, uint64_t to) { Advance(from, to); });
}

HeadlessSoundDevice::~HeadlessSoundDevice() {
  Close();
  std::lock_guard<std::mutex> lock(outputMutex_);
  if (capture_ != nullptr) std::fclose(capture_);
  capture_ = nullptr;
}

Result HeadlessSoundDevice::OpenOutputDevice() {
  if (context_.options.headlessOptions.HasFault(FaultKind::NoSound)) return SoundError::NoDriver;
  return Ok;
}

Result HeadlessSoundDevice::StartOutput(int32_t rate) {
  std::lock_guard<std::mutex> lock(outputMutex_);
  running_ = true;
  rate_ = rate;
  OpenCapture(rate);
  return Ok;
}

void HeadlessSoundDevice::StopOutput() {
  std::lock_guard<std::mutex> lock(outputMutex_);
  running_ = false;
}

// The capture keeps the rate of the first output; the mixer asks for one rate per run.
void HeadlessSoundDevice::OpenCapture(int32_t rate) {
  const std::string& path = context_.options.headlessOptions.audioOutPath;
  if (path.empty() || capture_ != nullptr || finished_) return;
  capture_ = std::fopen(path.c_str(), "wb");
  if (capture_ == nullptr) {
    std::fprintf(stderr, "kebzo: cannot write the audio capture '%s'\n", path.c_str());
    finished_ = true;
    return;
  }
  captureRate_ = rate;
  uint8_t header[44];
  WavHeader(header, rate, 0);
  std::fwrite(header, 1, sizeof header, capture_);
}

void HeadlessSoundDevice::Advance(uint64_t fromMs, uint64_t toMs) {
  std::lock_guard<std::mutex> lock(outputMutex_);
  if (!running_ || rate_ <= 0) return;
  uint64_t frames = FramesAt(toMs, rate_) - FramesAt(fromMs, rate_);
  while (frames > 0) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(frames, 1024));
    Render(chunk_, n);
    framesOut_ += n;
    if (keep_) kept_.insert(kept_.end(), chunk_, chunk_ + 2 * n);
    if (capture_ != nullptr && !finished_ && captureBytes_ + 4ull * n <= kMaxCaptureBytes) {
      std::fwrite(chunk_, 4, n, capture_);
      captureBytes_ += 4ull * n;
    }
    frames -= n;
  }
}

void HeadlessSoundDevice::Finish() {
  std::lock_guard<std::mutex> lock(outputMutex_);
  const std::string& path = context_.options.headlessOptions.audioOutPath;
  if (path.empty()) return;
  if (capture_ == nullptr && !finished_) {
    // No output ever started (no sound device, or audio never initialised): an empty capture.
    capture_ = std::fopen(path.c_str(), "wb");
    captureRate_ = 44100;
    if (capture_ == nullptr) {
      std::fprintf(stderr, "kebzo: cannot write the audio capture '%s'\n", path.c_str());
      finished_ = true;
      return;
    }
  }
  finished_ = true;
  if (capture_ == nullptr) return;
  uint8_t header[44];
  WavHeader(header, captureRate_, static_cast<uint32_t>(captureBytes_));
  std::fseek(capture_, 0, SEEK_SET);
  std::fwrite(header, 1, sizeof header, capture_);
  std::fclose(capture_);
  capture_ = nullptr;
}

void HeadlessSoundDevice::KeepCapture(bool keep) {
  std::lock_guard<std::mutex> lock(outputMutex_);
  keep_ = keep;
}

std::vector<int16_t> HeadlessSoundDevice::Captured() {
  std::lock_guard<std::mutex> lock(outputMutex_);
  return kept_;
}

uint64_t HeadlessSoundDevice::FramesOut() {
  std::lock_guard<std::mutex> lock(outputMutex_);
  return framesOut_;
}

std::unique_ptr<SoundDevice> CreateHeadlessSoundDevice(HeadlessContext& context) {
  return std::make_unique<HeadlessSoundDevice>(context);
}

}  // namespace kbz::platform
