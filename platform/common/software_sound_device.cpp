// The software sound device shared by the backends: opening and closing, the output format, the buffers and
// the rendering of the mix for the backend's output.
#include "platform/common/software_sound_device.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/common/software_sound_buffer.h"
#include "platform/common/sound_mix.h"

namespace kbz::platform {

// CreateBuffer refuses a buffer beyond kSoundMaxBuffers, so with this reserve a push_back under
// the lock never reallocates the vector.
SoftwareSoundDevice::SoftwareSoundDevice() { buffers_.reserve(kSoundMaxBuffers); }

SoftwareSoundDevice::~SoftwareSoundDevice() = default;

Result SoftwareSoundDevice::Open() {
  {
    // The lock is released before OpenOutputDevice, which runs unlocked; open_ is set only after
    // it succeeds, so a failed open leaves the device closed.
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_) return SoundError::Allocated;
  }
  const Result result = OpenOutputDevice();
  if (Failed(result)) return result;
  std::lock_guard<std::mutex> lock(mutex_);
  open_ = true;
  // Each Open clears the priority, so SetCooperativeLevel must follow it before SetOutputFormat is
  // accepted.
  priority_ = false;
  return Ok;
}

Result SoftwareSoundDevice::SetCooperativeLevel() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return SoundError::InvalidCall;
  priority_ = true;
  return Ok;
}

Result SoftwareSoundDevice::SetOutputFormat(int32_t rate) {
  bool restart = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) return SoundError::InvalidCall;
    if (!priority_) return SoundError::PriorityNeeded;
    if (rate < kSoundOutputRateMin || rate > kSoundOutputRateMax) return SoundError::BadFormat;
    // An output already running at this rate is kept as it is; any other accepted rate stops the
    // output (unlocked, as StopOutput requires) and starts it afresh.
    if (output_ && rate == outputRate_) return Ok;
    restart = output_;
  }
  if (restart) StopOutput();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Until StartOutput returns, Render sees no output and writes silence; clearing timing_ makes
    // the underrun count time from the new output's first request.
    output_ = false;
    timing_ = false;
    outputRate_ = rate;
    // Fractions are counted in 1/outputRate steps, so one kept from the old rate would be wrong at
    // the new one, e.g. 30000 is valid at 48000 but out of range at 22050.
    for (auto& buffer : buffers_) buffer->ResetFraction();
  }
  const Result result = StartOutput(rate);
  if (Failed(result)) {
    std::lock_guard<std::mutex> lock(mutex_);
    // With outputRate_ 0 and output_ false, Render writes silence and OutputRate reports 0 until a
    // later call succeeds.
    outputRate_ = 0;
    return result;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  output_ = true;
  return Ok;
}

Result SoftwareSoundDevice::CreateBuffer(const SoundBufferFormat& format, SoundBuffer** buffer) {
  if (buffer == nullptr) return SoundError::InvalidParam;
  *buffer = nullptr;
  if (format.channels != 1 && format.channels != 2) return SoundError::BadFormat;
  if (format.rate < static_cast<int32_t>(kSoundFrequencyMin) || format.rate > static_cast<int32_t>(kSoundFrequencyMax))
    return SoundError::BadFormat;
  // Bytes must hold whole frames of 16-bit samples: a multiple of 2 for mono and of 4 for stereo,
  // e.g. 6 bytes is three mono frames but no stereo size.
  const uint32_t block = static_cast<uint32_t>(2 * format.channels);
  if (format.bytes < 4 || format.bytes > kSoundMaxBufferBytes || format.bytes % block != 0)
    return SoundError::InvalidParam;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return SoundError::InvalidCall;
  // The buffer count stays within the limit under which the 32-bit sums cannot overflow.
  if (buffers_.size() >= static_cast<size_t>(kSoundMaxBuffers)) return SoundError::OutOfMemory;
  // The () zeroes the samples, so a buffer played before it is written plays silence; the buffer
  // takes ownership of the array.
  int16_t* data = new (std::nothrow) int16_t[format.bytes / 2]();
  if (data == nullptr) return SoundError::OutOfMemory;
  buffers_.push_back(std::make_unique<SoftwareSoundBuffer>(this, format, data));
  *buffer = buffers_.back().get();
  return Ok;
}

// Erasing the owning pointer under the lock destroys the buffer between two Render calls, never
// during a mix; a pointer this device does not hold is ignored.
void SoftwareSoundDevice::ReleaseBuffer(SoundBuffer* buffer) {
  if (buffer == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = buffers_.begin(); it != buffers_.end(); ++it) {
    if (it->get() == buffer) {
      buffers_.erase(it);
      return;
    }
  }
}

void SoftwareSoundDevice::Close() {
  bool stop = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) return;
    stop = output_;
  }
  // StopOutput runs without the lock so an audio callback waiting in Render can finish; the
  // buffers are dropped only after the output has stopped, and the output device is closed last,
  // also unlocked.
  if (stop) StopOutput();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    buffers_.clear();
    open_ = false;
    priority_ = false;
    output_ = false;
    timing_ = false;
    outputRate_ = 0;
  }
  CloseOutputDevice();
}

void SoftwareSoundDevice::Render(int16_t* out, uint32_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!output_ || outputRate_ <= 0) {
    // Four bytes per frame: two 16-bit samples.
    std::memset(out, 0, static_cast<size_t>(frames) * 4);
    return;
  }
  const SoundMixLevel level = SoundMixLevelInUse();
  const uint32_t rate = static_cast<uint32_t>(outputRate_);
  if (countUnderruns_) {
    // The output asks for frames no later than it plays them: frames asked for fewer than the time since
    // the first ask covers mean it played silence in between. Counted once, then timed afresh.
    const auto now = std::chrono::steady_clock::now();
    if (timing_) {
      const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - timeStart_).count();
      // Example at 48000 Hz: the slack is 480 frames, and one second after the first request due
      // is 48000, so an underrun is counted if fewer than 47520 frames had been asked for before
      // this call.
      const uint64_t due = static_cast<uint64_t>(elapsed) * rate / 1000000u;
      const uint64_t slack = static_cast<uint64_t>(rate) * kUnderrunSlackMs / 1000u;
      if (due > framesSinceStart_ + slack) {
        underruns_.fetch_add(1, std::memory_order_relaxed);
        timing_ = false;
      }
    }
    if (!timing_) {
      timing_ = true;
      timeStart_ = now;
      framesSinceStart_ = 0;
    }
    framesSinceStart_ += frames;
  }
  // Each chunk of at most kChunkFrames is summed in the member arrays, which every buffer adds to,
  // then resolved straight into out; 1000 frames go as 256, 256, 256 and 232.
  while (frames > 0) {
    const uint32_t n = std::min(frames, kChunkFrames);
    std::memset(left_, 0, n * sizeof(int32_t));
    std::memset(right_, 0, n * sizeof(int32_t));
    for (auto& buffer : buffers_) buffer->MixInto(left_, right_, n, rate, level);
    ResolveMix(left_, right_, out, n, level);
    out += 2 * n;
    frames -= n;
  }
}

// Returns -1 when CountUnderruns was never called.
int64_t SoftwareSoundDevice::Underruns() { return countUnderruns_ ? underruns_.load(std::memory_order_relaxed) : -1; }

int32_t SoftwareSoundDevice::OutputRate() {
  std::lock_guard<std::mutex> lock(mutex_);
  return output_ ? outputRate_ : 0;
}

void SoftwareSoundDevice::SetWriteLead(uint32_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Stored under the device lock, like the other settings it guards.
  writeLead_ = frames;
}

}  // namespace kbz::platform
