// One secondary buffer of the software sound device: its bytes, its settings and where it plays.
#pragma once

#include <cstdint>

#include "platform/common/sound_mix.h"
#include "platform/sound_device.h"

namespace kbz::platform {

class SoftwareSoundDevice;

// Its settings are guarded by the device's lock; its bytes belong to whoever locked them (the caller writes
// only the part that is not being played).
class SoftwareSoundBuffer final : public SoundBuffer {
 public:
  // Takes data, format.bytes / 2 samples from new[].
  SoftwareSoundBuffer(SoftwareSoundDevice* device, const SoundBufferFormat& format, int16_t* data);
  ~SoftwareSoundBuffer();

  Result Lock(uint8_t** data, uint32_t* bytes) override;
  Result Unlock(uint8_t* data, uint32_t bytes) override;
  Result Play(bool looping) override;
  Result Stop() override;
  Result GetCurrentPosition(uint32_t* play, uint32_t* write) override;
  Result SetCurrentPosition(uint32_t offset) override;
  Result SetVolume(int32_t volume) override;
  Result GetVolume(int32_t* volume) override;
  Result SetPan(int32_t pan) override;
  Result GetPan(int32_t* pan) override;
  Result SetFrequency(uint32_t hz) override;
  Result GetFrequency(uint32_t* hz) override;
  Result GetStatus(uint32_t* status) override;
  Result Restore() override { return Ok; }  // a software buffer is never lost

  // Mixes frames of output into the sums; called by Render under the device lock.
  void MixInto(int32_t* left, int32_t* right, uint32_t frames, uint32_t outputRate, SoundMixLevel level);
  void ResetFraction() { frac_ = 0; }

 private:
  void UpdateGains();

  SoftwareSoundDevice* device_;
  int16_t* data_;
  uint32_t bytes_;
  int32_t channels_;
  uint32_t frames_;
  uint32_t formatRate_;
  uint32_t frequency_;
  int32_t volume_ = 0;
  int32_t pan_ = 0;
  float gainLeft_ = 1.0f;
  float gainRight_ = 1.0f;
  uint32_t pos_ = 0;
  uint32_t frac_ = 0;
  bool playing_ = false;
  bool looping_ = false;
  bool locked_ = false;
};

}  // namespace kbz::platform
