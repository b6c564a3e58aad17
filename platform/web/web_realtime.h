// The web backend's real-time parts: the page's clock, the canvas as the main window with the browser's keyboard,
// mouse and wheel, a display in memory shown on the canvas, Web Audio fed by the software sound device, CSS cursors.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace kbz::platform {

// The backend of a page that runs in real time; its periodic work runs from the passes and from the sound output.
std::unique_ptr<Backend> CreateRealTimeWebBackend(const BackendOptions& options);

}  // namespace kbz::platform
