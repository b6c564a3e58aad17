// Game pads for the extension interface: each slot's state from the backend's pad messages, the pad events,
// and GetPad. The state lives in the host's input state (InputState::pads).
#pragma once

#include <cstdint>

#include "kebzo/ext.h"

namespace kbz {

// Starts the backend's pads once (on the first GetPad, or a mask asking for pad events).
void OpenPads();

// A pad message (platform::Msg::PadConnected ... PadAxis) from the window procedure: updates the slot and
// sends the module the pad event its mask asks for.
void PadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);

// The extension interface's GetPad.
int32_t GetPad(int32_t slot, KbzPadState* state);

}  // namespace kbz
