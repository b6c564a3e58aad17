// The SDL2 backend's parts and what they share.
#pragma once

#include <memory>

#include "platform/backend.h"
#include "platform/cursors.h"
#include "platform/display.h"
#include "platform/sdl/sdl_window.h"
#include "platform/sound_device.h"

namespace kbz::platform {

class SdlClock;

// Built by the backend from its own copy of the options, its clock and its window; it holds
// references only, so it stays valid only while the backend lives.
struct SdlContext {
  const BackendOptions& options;
  Clock& clock;
  SdlWindow& window;
};

// The backend's constructor passes these three to MakeParts after attaching the pads to the
// window.
std::unique_ptr<Display> CreateSdlDisplay(SdlContext& context);
std::unique_ptr<SoundDevice> CreateSdlSoundDevice(SdlContext& context);
std::unique_ptr<Cursors> CreateSdlCursors(SdlContext& context);

}  // namespace kbz::platform
