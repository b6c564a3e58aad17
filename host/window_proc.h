// The main window's message procedure: key states, input values, module events, console routing,
// activation and minimising for the main loop, and the presentation rectangle.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace kbz {

intptr_t WindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Calls the module's OnEvent with (kind, arg1, arg2, arg3) when it has one.
void SendModuleEvent(int32_t kind, intptr_t arg1, intptr_t arg2, intptr_t arg3);
void SendMouseEvent(int32_t keyIndex, int32_t x, int32_t y);

// A mouse message's client position (lParam) in frame pixels, unrounded, as the input values get it.
void FramePosition(intptr_t lParam, float* fx, float* fy);

}  // namespace kbz
