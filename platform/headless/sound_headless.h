// The headless sound device: the shared software mixer run on the virtual clock. As virtual time moves, the
// output advances by exactly the frames that time covers (counted from absolute times, so it never drifts),
// the buffers' play cursors move with it, and the mixed output goes to the --audio-out capture (a 16-bit
// stereo WAV at the output rate). --fault no-sound makes Open fail with SoundError::NoDriver.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/common/capture.h"
#include "platform/common/software_sound_device.h"
#include "platform/headless/headless_backend.h"

namespace kbz::platform {

class HeadlessSoundDevice : public SoftwareSoundDevice {
 public:
  explicit HeadlessSoundDevice(HeadlessContext& context);
  ~HeadlessSoundDevice() override;

  // Writes the capture file's header sizes and closes it.
  void Finish() override;

  // Keeps a copy of every output frame in memory (for tests); off by default.
  void KeepCapture(bool keep);
  // The output kept so far, interleaved stereo.
  std::vector<int16_t> Captured();
  // Output frames produced since the device was created.
  uint64_t FramesOut();

 protected:
  Result OpenOutputDevice() override;
  Result StartOutput(int32_t rate) override;
  void StopOutput() override;

 private:
  void Advance(uint64_t fromMs, uint64_t toMs);
  void OpenCapture(int32_t rate);

  HeadlessContext& context_;
  std::mutex outputMutex_;  // the output state below
  bool running_ = false;
  int32_t rate_ = 0;
  bool keep_ = false;
  std::vector<int16_t> kept_;
  uint64_t framesOut_ = 0;
  WavCapture capture_;
  bool finished_ = false;  // the capture was written, or could not be made
  int16_t chunk_[2 * 1024];
};

}  // namespace kbz::platform
