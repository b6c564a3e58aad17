// One secondary buffer of the software sound device: locking, play and stop, the cursors, the settings and
// the buffer's share of the mix.
#include "platform/common/software_sound_buffer.h"

#include <algorithm>
#include <mutex>

#include "platform/common/software_sound_device.h"

namespace kbz::platform {

// Samples are 16-bit, so frames are bytes over 2 per channel: 8820 bytes in stereo are 2205
// frames. The buffer starts playing at the format's own rate.
SoftwareSoundBuffer::SoftwareSoundBuffer(SoftwareSoundDevice* device, const SoundBufferFormat& format, int16_t* data)
    : device_(device),
      data_(data),
      bytes_(format.bytes),
      channels_(format.channels),
      frames_(format.bytes / static_cast<uint32_t>(2 * format.channels)),
      formatRate_(static_cast<uint32_t>(format.rate)),
      frequency_(static_cast<uint32_t>(format.rate)) {
  UpdateGains();
}

// The buffer owns the sample memory it was given and frees it with delete[].
SoftwareSoundBuffer::~SoftwareSoundBuffer() { delete[] data_; }

// The whole buffer is handed out at once; a second Lock fails until Unlock. The pointers are
// checked before the mutex is taken.
Result SoftwareSoundBuffer::Lock(uint8_t** data, uint32_t* bytes) {
  if (data == nullptr || bytes == nullptr) return SoundError::InvalidParam;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  if (locked_) return SoundError::InvalidCall;
  locked_ = true;
  *data = reinterpret_cast<uint8_t*>(data_);
  *bytes = bytes_;
  return Ok;
}

Result SoftwareSoundBuffer::Unlock(uint8_t* data, uint32_t bytes) {
  std::lock_guard<std::mutex> lock(device_->mutex_);
  if (!locked_) return SoundError::InvalidCall;
  // Unlock must be given the pointer Lock handed out and no more bytes than the buffer holds.
  if (data != reinterpret_cast<uint8_t*>(data_) || bytes > bytes_) return SoundError::InvalidParam;
  locked_ = false;
  return Ok;
}

Result SoftwareSoundBuffer::Play(bool looping) {
  std::lock_guard<std::mutex> lock(device_->mutex_);
  looping_ = looping;
  // A buffer that ran to its end starts again from the first frame; otherwise it resumes where
  // Stop left it.
  if (pos_ >= frames_) pos_ = 0;
  playing_ = true;
  return Ok;
}

Result SoftwareSoundBuffer::Stop() {
  std::lock_guard<std::mutex> lock(device_->mutex_);
  // The position is kept, so a later Play continues from it.
  playing_ = false;
  return Ok;
}

Result SoftwareSoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
  std::lock_guard<std::mutex> lock(device_->mutex_);
  const uint32_t block = static_cast<uint32_t>(2 * channels_);
  // A position at or past the end reports as 0.
  const uint32_t pos = pos_ >= frames_ ? 0 : pos_;
  uint32_t ahead = 0;
  if (playing_ && device_->outputRate_ > 0) {
    const uint64_t rate = static_cast<uint64_t>(device_->outputRate_);
    // The write cursor leads play by the device's writeLead_ output frames in this buffer's
    // frames, rounded up, plus one. For example, a lead of 1024 at 44100 Hz output and 22050 Hz
    // here gives 512 + 1 = 513 frames.
    ahead = static_cast<uint32_t>((static_cast<uint64_t>(device_->writeLead_) * frequency_ + rate - 1) / rate) + 1;
    // Kept below one whole buffer, so after the wrap the write cursor never lands on the play
    // cursor.
    ahead = std::min(ahead, frames_ - 1);
  }
  if (play != nullptr) *play = pos * block;
  if (write != nullptr) *write = ((pos + ahead) % frames_) * block;
  return Ok;
}

Result SoftwareSoundBuffer::SetCurrentPosition(uint32_t offset) {
  std::lock_guard<std::mutex> lock(device_->mutex_);
  // The offset is rounded down to a whole frame and the fractional position restarts at 0.
  if (offset >= bytes_) return SoundError::InvalidParam;
  pos_ = offset / static_cast<uint32_t>(2 * channels_);
  frac_ = 0;
  return Ok;
}

Result SoftwareSoundBuffer::SetVolume(int32_t volume) {
  // Range checks are made before the mutex is taken, so a refused value changes nothing.
  if (volume < kSoundVolumeMin || volume > kSoundVolumeMax) return SoundError::InvalidParam;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  volume_ = volume;
  UpdateGains();
  return Ok;
}

Result SoftwareSoundBuffer::GetVolume(int32_t* volume) {
  if (volume == nullptr) return SoundError::InvalidParam;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  *volume = volume_;
  return Ok;
}

Result SoftwareSoundBuffer::SetPan(int32_t pan) {
  if (pan < kSoundPanLeft || pan > kSoundPanRight) return SoundError::InvalidParam;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  pan_ = pan;
  UpdateGains();
  return Ok;
}

Result SoftwareSoundBuffer::GetPan(int32_t* pan) {
  if (pan == nullptr) return SoundError::InvalidParam;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  *pan = pan_;
  return Ok;
}

Result SoftwareSoundBuffer::SetFrequency(uint32_t hz) {
  if (hz == 0) hz = formatRate_;  // the format's own rate
  if (hz < kSoundFrequencyMin || hz > kSoundFrequencyMax) return SoundError::InvalidParam;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  frequency_ = hz;
  return Ok;
}

Result SoftwareSoundBuffer::GetFrequency(uint32_t* hz) {
  if (hz == nullptr) return SoundError::InvalidParam;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  *hz = frequency_;
  return Ok;
}

Result SoftwareSoundBuffer::GetStatus(uint32_t* status) {
  if (status == nullptr) return SoundError::InvalidParam;
  std::lock_guard<std::mutex> lock(device_->mutex_);
  *status = (playing_ ? kSoundPlaying : 0u) | (playing_ && looping_ ? kSoundLooping : 0u);
  return Ok;
}

void SoftwareSoundBuffer::MixInto(int32_t* left, int32_t* right, uint32_t frames, uint32_t outputRate,
                                  SoundMixLevel level) {
  if (!playing_) return;
  MixVoice voice;
  voice.data = data_;
  voice.frames = frames_;
  voice.channels = channels_;
  voice.pos = pos_;
  voice.frac = frac_;
  // The step per output frame in whole frames and in outputRate-ths: 22050 Hz mixed at 44100 gives
  // 0 and 22050, half a frame each time. outputRate must not be 0.
  voice.stepInt = frequency_ / outputRate;
  voice.stepFrac = frequency_ % outputRate;
  voice.gainLeft = gainLeft_;
  voice.gainRight = gainRight_;
  voice.looping = looping_;
  voice.playing = true;
  MixVoiceInto(&voice, left, right, frames, outputRate, level);
  // The voice's advanced position is kept; playing turns false when a buffer that does not loop
  // ran out.
  pos_ = voice.pos;
  frac_ = voice.frac;
  playing_ = voice.playing;
}

void SoftwareSoundBuffer::UpdateGains() {
  // Pan takes its amount off the opposite side: positive pan attenuates the left.
  gainLeft_ = SoundGainFromHundredths(volume_ - std::max(0, pan_));
  gainRight_ = SoundGainFromHundredths(volume_ - std::max(0, -pan_));
}

}  // namespace kbz::platform
