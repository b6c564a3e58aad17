// The software sound device that both backends share: its secondary buffers and the mixer that resamples,
// attenuates, pans and sums every playing buffer into 16-bit stereo. A backend supplies only the output (the
// SDL2 audio callback, or the virtual clock of headless runs) and calls Render.
//
// The mix, per output frame and buffer: the buffer's position is an integer frame plus a fraction counted in
// 1/outputRate steps, advanced by exactly frequency/outputRate each frame, so it never drifts. The sample is
// interpolated linearly between the two neighbouring frames with a 14-bit weight, multiplied by the side's
// gain (Q16, 65536 = 0 dB), scaled down by 256 and summed in 32 bits; the sum is scaled down by 256 and
// saturated to 16 bits. A buffer at 0 dB, centre pan and the output rate therefore passes its samples through
// unchanged. The vector path (AVX2) computes exactly the same numbers as the scalar path.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sound_device.h"

namespace kbz::platform {

enum class SoundMixLevel { Auto, Scalar, Avx2 };

// Forces a mixing level for the whole process (tests and benchmarks); Auto takes the best the processor has.
// A level the processor lacks falls back to the scalar path. The environment variable KEBZO_SOUND_MIX
// ("scalar" or "avx2") sets the starting choice.
void ForceSoundMixLevel(SoundMixLevel level);
// The level the mixer uses now (never Auto).
SoundMixLevel SoundMixLevelInUse();
bool SoundMixLevelAvailable(SoundMixLevel level);

// The output rates a device accepts.
inline constexpr int32_t kSoundOutputRateMin = 8000;
inline constexpr int32_t kSoundOutputRateMax = 100000;
// Buffers a device holds at most: the 32-bit sum cannot overflow below this count.
inline constexpr int kSoundMaxBuffers = 128;
// Largest buffer in bytes.
inline constexpr uint32_t kSoundMaxBufferBytes = 0x0FFFFFFF;

// Q16 gain of an attenuation in hundredths of a decibel: 65536 at 0, 0 at -10000 and below.
int32_t SoundGainFromHundredths(int32_t hundredths);

// One playing buffer as the mixing routines see it.
struct MixVoice {
  const int16_t* data = nullptr;
  uint32_t frames = 0;    // whole frames at data
  int32_t channels = 1;   // 1 or 2
  uint32_t pos = 0;       // frame index
  uint32_t frac = 0;      // fraction of a frame in 1/outputRate steps, below outputRate
  uint32_t stepInt = 0;   // frequency / outputRate
  uint32_t stepFrac = 0;  // frequency % outputRate
  int32_t gainLeft = 0;   // Q16
  int32_t gainRight = 0;
  bool looping = false;
  bool playing = false;  // cleared when a voice that does not loop reaches its end
};

// Adds frames output frames of the voice to the planar sums left and right and advances it.
void MixVoiceInto(MixVoice* voice, int32_t* left, int32_t* right, uint32_t frames, uint32_t outputRate,
                  SoundMixLevel level);
// Turns the sums into interleaved 16-bit stereo.
void ResolveMix(const int32_t* left, const int32_t* right, int16_t* out, uint32_t frames, SoundMixLevel level);

class SoftwareSoundBuffer;

// The device part that does not depend on the output: buffers, their settings and the mix.
class SoftwareSoundDevice : public SoundDevice {
 public:
  SoftwareSoundDevice();
  ~SoftwareSoundDevice() override;

  win32::Result Open() override;
  win32::Result SetCooperativeLevel() override;
  win32::Result SetOutputFormat(int32_t rate) override;
  win32::Result CreateBuffer(const SoundBufferFormat& format, SoundBuffer** buffer) override;
  void ReleaseBuffer(SoundBuffer* buffer) override;
  void Close() override;

  // Mixes frames of output into out (interleaved 16-bit stereo) and advances every playing buffer. Called by
  // the output; takes the device lock, allocates nothing.
  void Render(int16_t* out, uint32_t frames);
  // The output rate set by SetOutputFormat; 0 while there is no output.
  int32_t OutputRate();

 protected:
  // The backend's parts: reach the output device, start the output at a rate, stop it. StopOutput is called
  // without the device lock held (an audio callback may be waiting for it).
  virtual win32::Result OpenOutputDevice() = 0;
  virtual win32::Result StartOutput(int32_t rate) = 0;
  virtual void StopOutput() = 0;
  virtual void CloseOutputDevice() {}
  // Output frames that the output reads ahead of the play cursor: the write cursors stand that far ahead.
  void SetWriteLead(uint32_t frames);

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
  int32_t left_[kChunkFrames];
  int32_t right_[kChunkFrames];
};

}  // namespace kbz::platform
