// Frame pacing: the settings and the wait for each pass's deadline.
#include "host/pacing.h"

namespace kbz {

int32_t FramePacing::Set(int32_t mode, int32_t hz, platform::Display* display) {
  if (mode != KBZ_PACING_NONE && mode != KBZ_PACING_CAP && mode != KBZ_PACING_VSYNC) return mode_;
  if (mode == KBZ_PACING_CAP && (hz < 1 || hz > 1000)) return mode_;
  const bool displayVsync = mode == KBZ_PACING_VSYNC && display != nullptr && display->SetVsync(true);
  if (displayVsync_ && !displayVsync && display != nullptr) display->SetVsync(false);
  displayVsync_ = displayVsync;
  mode_ = mode;
  started_ = false;
  if (mode == KBZ_PACING_CAP) {
    capHz_ = hz;
  } else if (mode == KBZ_PACING_VSYNC && !displayVsync) {
    // No blank to wait for: the display's refresh rate by the clock.
    const int32_t rate = display != nullptr ? display->RefreshRate() : 0;
    capHz_ = rate >= 1 && rate <= 1000 ? rate : 60;
  } else {
    capHz_ = 0;
  }
  return mode_;
}

void FramePacing::Wait(platform::Clock& clock) {
  if (capHz_ == 0) return;
  const uint32_t now = clock.Milliseconds();
  if (!started_) {
    started_ = true;
    t0_ = now;
    k_ = 0;
    return;
  }
  if (++k_ >= capHz_) {  // a whole second: move t0 on, so that k stays small
    k_ -= capHz_;
    t0_ += 1000;
  }
  const uint32_t deadline = t0_ + static_cast<uint32_t>(k_ * 1000 / capHz_);
  const auto ahead = static_cast<int32_t>(deadline - now);
  if (ahead > 0) {
    clock.Sleep(static_cast<uint32_t>(ahead));
  } else if (static_cast<int64_t>(-static_cast<int64_t>(ahead)) * capHz_ > 1000) {
    // More than a period late: start over from now rather than run frames back to back to catch up.
    t0_ = now;
    k_ = 0;
  }
}

}  // namespace kbz
