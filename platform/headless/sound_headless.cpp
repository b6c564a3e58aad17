// The headless sound device: the software mixer driven by the virtual clock, and the --audio-out capture.
#include "platform/headless/sound_headless.h"

#include <algorithm>

namespace kbz::platform {

namespace {

// Output frames from the clock's start up to ms.
uint64_t FramesAt(uint64_t ms, int32_t rate) { return ms * static_cast<uint64_t>(rate) / 1000; }

}  // namespace

HeadlessSoundDevice::HeadlessSoundDevice(HeadlessContext& context) : context_(context) {
  SetWriteLead(static_cast<uint32_t>(std::max(1, context_.options.audioPeriodFrames)));
  context_.clock.AddListener([this](uint64_t from, uint64_t to) { Advance(from, to); });
}

HeadlessSoundDevice::~HeadlessSoundDevice() { Close(); }

Result HeadlessSoundDevice::OpenOutputDevice() {
  if (context_.headless.HasFault(FaultKind::NoSound)) return SoundError::NoDriver;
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
  const std::string& path = context_.headless.audioOutPath;
  if (path.empty() || capture_.isOpen() || finished_) return;
  if (!capture_.Open(path, rate)) finished_ = true;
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
    if (!finished_) capture_.Append(chunk_, n);
    frames -= n;
  }
}

void HeadlessSoundDevice::Finish() {
  std::lock_guard<std::mutex> lock(outputMutex_);
  const std::string& path = context_.headless.audioOutPath;
  if (path.empty()) return;
  // No output ever started (no sound device, or audio never initialised): an empty capture.
  if (!capture_.isOpen() && !finished_ && !capture_.Open(path, 44100)) {
    finished_ = true;
    return;
  }
  finished_ = true;
  capture_.Finish();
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
