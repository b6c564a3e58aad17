// The native Windows backend's parts and what they share: the window and its message pump (win32_window),
// the DirectDraw display, the DirectSound sound device and the system cursors.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/cursors.h"
#include "platform/display.h"
#include "platform/sound_device.h"
#include "platform/win32/win32_window.h"

namespace kbz::platform {

struct Win32Context {
  const BackendOptions& options;
  Clock& clock;
  Win32Window& window;
};

std::unique_ptr<Display> CreateDirectDrawDisplay(Win32Context& context);
std::unique_ptr<SoundDevice> CreateDirectSoundDevice(Win32Context& context);
std::unique_ptr<Cursors> CreateWin32Cursors(Win32Context& context);

// The whole backend (the entry's create function).
std::unique_ptr<Backend> CreateWin32Backend(const BackendOptions& options, std::string* error);

}  // namespace kbz::platform
