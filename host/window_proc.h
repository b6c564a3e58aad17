// The main window's message procedure: input (fed to the host's input state, host/input.h, and the pads),
// console routing, activation and minimising for the main loop, and the presentation rectangle.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace kbz {

intptr_t WindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace kbz
