// The headless backend's parts and what they share. Each part has its own factory so that it lives in its
// own file.
#pragma once

#include <memory>

#include "platform/backend.h"
#include "platform/cursors.h"
#include "platform/display.h"
#include "platform/headless/headless_clock.h"
#include "platform/headless/headless_options.h"
#include "platform/headless/headless_window.h"
#include "platform/sound_device.h"

namespace kbz::platform {

struct HeadlessContext {
  const BackendOptions& options;
  const HeadlessOptions& headless;  // its own options, from options
  HeadlessClock& clock;
  HeadlessWindow& window;
  uint32_t pass = 0;  // the main-loop pass under way, counted from 0
};

std::unique_ptr<Display> CreateHeadlessDisplay(HeadlessContext& context);
std::unique_ptr<SoundDevice> CreateHeadlessSoundDevice(HeadlessContext& context);
std::unique_ptr<Cursors> CreateHeadlessCursors(HeadlessContext& context);

}  // namespace kbz::platform
