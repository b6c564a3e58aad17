// The sound device: stands in for DirectSound (secondary buffers of 16-bit PCM mixed into the output).
// Operations return win32::Result codes.
#pragma once

namespace kbz::platform {

class SoundDevice {
 public:
  virtual ~SoundDevice() = default;
  // Called once when the host ends: writes the screenshot or capture the options asked for.
  virtual void Finish() {}
};

}  // namespace kbz::platform
