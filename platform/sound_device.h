// The sound device: stands in for DirectSound. The core creates secondary buffers of 16-bit PCM (mono or
// stereo) on it, writes them through Lock/Unlock and plays them looping; the device mixes every playing
// buffer into its 16-bit stereo output. Operations return Result codes (Ok, or a SoundError).
//
// Threads: every operation may be called from any thread (the mixer calls them from the main thread and from
// its feeding thread, under its own lock). The device has a lock of its own that it holds only briefly; it
// never calls back into the core. The bytes between Lock and Unlock belong to the caller, who writes only the
// part that the device is not playing (between the write cursor and the play cursor, going round).
#pragma once

#include <cstdint>

#include "platform/codes.h"

namespace kbz::platform {

// Status bits of SoundBuffer::GetStatus.
inline constexpr uint32_t kSoundPlaying = 0x1;
inline constexpr uint32_t kSoundLost = 0x2;
inline constexpr uint32_t kSoundLooping = 0x4;

// Limits of the buffer settings (hundredths of a decibel, Hz).
inline constexpr int32_t kSoundVolumeMin = -10000;  // silence
inline constexpr int32_t kSoundVolumeMax = 0;       // full level
inline constexpr int32_t kSoundPanLeft = -10000;    // right side silent
inline constexpr int32_t kSoundPanRight = 10000;    // left side silent
inline constexpr uint32_t kSoundFrequencyMin = 100;
inline constexpr uint32_t kSoundFrequencyMax = 100000;

// The format of a secondary buffer: 16-bit signed little-endian PCM, interleaved when stereo.
struct SoundBufferFormat {
  int32_t channels = 1;  // 1 or 2
  int32_t rate = 0;      // frames per second; the buffer's starting frequency
  uint32_t bytes = 0;    // size, a whole number of frames
};

// One secondary buffer. Created and released through the device; the handle stays valid until then (or until
// the device is closed, which releases every buffer).
class SoundBuffer {
 public:
  // The whole buffer: *data points at its bytes, *bytes is its size. The pointer stays valid until Unlock.
  virtual Result Lock(uint8_t** data, uint32_t* bytes) = 0;
  // Ends a Lock; what was written becomes audible when the play cursor reaches it.
  virtual Result Unlock(uint8_t* data, uint32_t bytes) = 0;
  // Plays from the current position; with looping it wraps at the end, else it stops there.
  virtual Result Play(bool looping) = 0;
  // Stops; the position stays.
  virtual Result Stop() = 0;
  // Byte offsets: the play cursor is where the device reads next; the bytes from the play cursor up to the
  // write cursor (going round) are about to be played and must not be written.
  virtual Result GetCurrentPosition(uint32_t* play, uint32_t* write) = 0;
  // Moves the play cursor to a byte offset (rounded down to a frame).
  virtual Result SetCurrentPosition(uint32_t offset) = 0;
  // Attenuation in hundredths of a decibel, kSoundVolumeMin (silence) to kSoundVolumeMax.
  virtual Result SetVolume(int32_t volume) = 0;
  virtual Result GetVolume(int32_t* volume) = 0;
  // Hundredths of a decibel taken off the opposite side: negative attenuates the right, positive the left.
  virtual Result SetPan(int32_t pan) = 0;
  virtual Result GetPan(int32_t* pan) = 0;
  // Playback rate of the buffer's data, kSoundFrequencyMin to kSoundFrequencyMax Hz.
  virtual Result SetFrequency(uint32_t hz) = 0;
  virtual Result GetFrequency(uint32_t* hz) = 0;
  // kSound* bits.
  virtual Result GetStatus(uint32_t* status) = 0;
  // Makes a lost buffer usable again (its contents must be written anew).
  virtual Result Restore() = 0;

 protected:
  ~SoundBuffer() = default;  // released through SoundDevice::ReleaseBuffer
};

class SoundDevice {
 public:
  virtual ~SoundDevice() = default;

  // Opens the default output device (DirectSoundCreate's place). SoundError::NoDriver: no device;
  // SoundError::Allocated: the device is in use.
  virtual Result Open() = 0;
  // Asks for the priority level, which lets SetOutputFormat change the output format.
  virtual Result SetCooperativeLevel() = 0;
  // The output: 16-bit stereo at rate frames per second. Output starts here.
  virtual Result SetOutputFormat(int32_t rate) = 0;
  // Creates a stopped secondary buffer, all zero, at volume 0, pan 0 and the format's rate.
  virtual Result CreateBuffer(const SoundBufferFormat& format, SoundBuffer** buffer) = 0;
  // Releases one buffer; null is ignored.
  virtual void ReleaseBuffer(SoundBuffer* buffer) = 0;
  // Releases the device and every buffer still created on it; output stops. Open may be called again.
  virtual void Close() = 0;

  // Called once when the host ends: writes the capture the options asked for.
  virtual void Finish() {}
  // The times the output ran dry since the device was made (the host logs it at shutdown); -1 when this
  // device does not count them (an output on a virtual clock cannot run dry).
  virtual int64_t Underruns() { return -1; }
};

}  // namespace kbz::platform
