// Frame pacing: what SetFramePacing chose, and the main loop's wait for each pass's deadline. The loop owns
// it (HostContext::pacing, used by HostPass).
#pragma once

#include <cstdint>

#include "kebzo/ext.h"
#include "platform/clock.h"
#include "platform/display.h"

namespace kbz {

class FramePacing {
 public:
  // SetFramePacing: KBZ_PACING_NONE, KBZ_PACING_CAP at hz (1 to 1000), or KBZ_PACING_VSYNC, which asks the
  // display (null: none) to wait for the vertical blank and, where it cannot, caps at its refresh rate (60
  // when unknown). A refused setting keeps the one in force. Returns the mode in force afterwards.
  int32_t Set(int32_t mode, int32_t hz, platform::Display* display);

  // In each main-loop pass before the time is measured: with a cap, sleeps on the clock until the pass's
  // deadline (deadlines at k * 1000 / hz ms from the first paced pass). A pass more than a period late starts
  // the deadlines over from now rather than running frames back to back to catch up.
  void Wait(platform::Clock& clock);

  int32_t mode() const { return mode_; }

 private:
  int32_t mode_ = KBZ_PACING_NONE;
  int32_t capHz_ = 0;          // 0: no waiting in the main loop (none, or the display waits for the blank)
  bool displayVsync_ = false;  // the display was asked to wait for the vertical blank and can
  bool started_ = false;       // t0_ is set
  uint32_t t0_ = 0;            // the clock at frame 0 of the current run of deadlines
  int64_t k_ = 0;              // the frame number since t0_, 0..capHz_-1
};

}  // namespace kbz
