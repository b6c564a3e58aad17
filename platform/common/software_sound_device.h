// The software sound device that both backends share: its secondary buffers and the mix of every playing
// buffer into 16-bit stereo (see platform/common/sound_mix.h). A backend supplies only the output (the SDL2
// audio callback, or the virtual clock of headless runs) and calls Render.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sound_device.h"

namespace kbz::platform {

// The output rates a device accepts.
inline constexpr int32_t kSoundOutputRateMin = 8000;
inline constexpr int32_t kSoundOutputRateMax = 100000;
// Buffers a device holds at most: the 32-bit sum cannot overflow below this count.
inline constexpr int kSoundMaxBuffers = 128;
// Largest buffer in bytes.
inline constexpr uint32_t kSoundMaxBufferBytes = 0x0FFFFFFF;

class SoftwareSoundBuffer;

// The device part that does not depend on the output: buffers, their settings and the mix.
class SoftwareSoundDevice : public SoundDevice {
 public:
  SoftwareSoundDevice();
  ~SoftwareSoundDevice() override;

  Result Open() override;
  Result SetCooperativeLevel() override;
  Result SetOutputFormat(int32_t rate) override;
  Result CreateBuffer(const SoundBufferFormat& format, SoundBuffer** buffer) override;
  void ReleaseBuffer(SoundBuffer* buffer) override;
  void Close() override;

  // Mixes frames of output into out (interleaved 16-bit stereo) and advances every playing buffer. Called by
  // the output; takes the device lock, allocates nothing.
  void Render(int16_t* out, uint32_t frames);
  // The output rate set by SetOutputFormat; 0 while there is no output.
  int32_t OutputRate();
  // With CountUnderruns: the times Render found that real time had used more output than it had been asked
  // for (by more than kUnderrunSlackMs), so the output must have played silence. Else -1.
  int64_t Underruns() override;
  static constexpr uint32_t kUnderrunSlackMs = 10;

 protected:
  // The backend's parts: reach the output device, start the output at a rate, stop it. StopOutput is called
  // without the device lock held (an audio callback may be waiting for it).
  virtual Result OpenOutputDevice() = 0;
  virtual Result StartOutput(int32_t rate) = 0;
  virtual void StopOutput() = 0;
  virtual void CloseOutputDevice() {}
  // Output frames that the output reads ahead of the play cursor: the write cursors stand that far ahead.
  void SetWriteLead(uint32_t frames);
  // The output runs in real time: Render keeps the count Underruns reports. Call before the output starts.
  void CountUnderruns() { countUnderruns_ = true; }

 private:
  friend class SoftwareSoundBuffer;
  static constexpr uint32_t kChunkFrames = 256;

  std::mutex mutex_;
  bool open_ = false;
  bool priority_ = false;
  bool output_ = false;
  int32_t outputRate_ = 0;
  uint32_t writeLead_ = 512;
  std::vector<std::unique_ptr<SoftwareSoundBuffer>> buffers_;
  // Underrun counting: the frames Render was asked for since timeStart_, the time of the first of them.
  bool countUnderruns_ = false;
  bool timing_ = false;
  std::chrono::steady_clock::time_point timeStart_;
  uint64_t framesSinceStart_ = 0;
  std::atomic<int64_t> underruns_{0};
  int32_t left_[kChunkFrames];
  int32_t right_[kChunkFrames];
};

}  // namespace kbz::platform
