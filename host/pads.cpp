// Game pads: the slots' state, the pad events and GetPad.
#include "host/pads.h"

#include <cstring>
#include <string>

#include "host/ext.h"
#include "host/host_context.h"
#include "host/input.h"
#include "host/module_loader.h"
#include "platform/backend.h"
#include "platform/codes.h"
#include "platform/pads.h"
#include "platform/window.h"

namespace kbz {

namespace {
InputState& Input() { return CurrentHost().input; }
}  // namespace

// Sets padsOpen before calling the backend, so the backend's Open runs once. With no backend it
// returns without setting the flag, so a later call can still open the pads.
void OpenPads() {
  InputState& s = Input();
  if (s.padsOpen || CurrentHost().backend == nullptr) return;
  s.padsOpen = true;
  CurrentHost().backend->pads().Open();
}

void PadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  namespace Msg = platform::Msg;
  // wParam carries the slot. It is unsigned, so one comparison rejects both ends of the range.
  if (wParam >= KBZ_PAD_SLOTS) return;
  const auto slot = static_cast<int32_t>(wParam);
  PadSlot& pad = Input().pads[slot];
  switch (message) {
    case Msg::PadConnected:
      // A fresh PadSlot clears the buttons and axes left by any earlier pad in this slot.
      pad = PadSlot{};
      pad.connected = true;
      if (WantsEvent(EV_PAD_CONNECTED)) SendModuleEvent(EV_PAD_CONNECTED, slot, 0, 0);
      break;
    case Msg::PadDisconnected:
      // A slot already empty gets no second disconnect event.
      if (!pad.connected) return;
      pad = PadSlot{};
      if (WantsEvent(EV_PAD_DISCONNECTED)) SendModuleEvent(EV_PAD_DISCONNECTED, slot, 0, 0);
      break;
    case Msg::PadButtonDown:
    case Msg::PadButtonUp: {
      if (!pad.connected || lParam < 0 || lParam >= KBZ_PAD_BUTTON_COUNT) return;
      // lParam is the button index, so button 3 sets bit 0x8 in the mask. The range check above
      // keeps the shift in bounds.
      const uint32_t bit = 1u << lParam;
      const bool down = message == Msg::PadButtonDown;
      pad.buttons = down ? (pad.buttons | bit) : (pad.buttons & ~bit);
      const int32_t kind = down ? EV_PAD_BUTTON_DOWN : EV_PAD_BUTTON_UP;
      if (WantsEvent(kind)) SendModuleEvent(kind, slot, lParam, 0);
      break;
    }
    case Msg::PadAxis: {
      // The low word of lParam selects the axis, and the high word holds its value read as signed
      // 16 bits. Axis changes send no event.
      const uint16_t axis = platform::LowWord(static_cast<uintptr_t>(lParam));
      if (!pad.connected || axis >= KBZ_PAD_AXIS_COUNT) return;
      pad.axes[axis] = static_cast<int16_t>(platform::HighWord(static_cast<uintptr_t>(lParam)));
      break;
    }
    default:
      break;
  }
}

int32_t GetPad(int32_t slot, KbzPadState* state) {
  OpenPads();
  KbzPadState out{};
  out.size = sizeof out;
  // A slot out of range or empty leaves out zeroed and returns 0.
  const bool connected = slot >= 0 && slot < KBZ_PAD_SLOTS && Input().pads[slot].connected;
  if (connected) {
    const PadSlot& pad = Input().pads[slot];
    out.buttons = pad.buttons;
    std::memcpy(out.axes, pad.axes, sizeof out.axes);
    const std::string name = CurrentHost().backend->pads().Name(slot);
    // One byte is left for the zero that out{} already holds.
    size_t n = name.size() < sizeof out.name - 1 ? name.size() : sizeof out.name - 1;
    // Never half a UTF-8 sequence at the cut.
    if (n < name.size())
      while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    // For "é" (C3 A9) cut after C3, name[n] is A9. n steps back to C3, so neither byte is copied.
    std::memcpy(out.name, name.data(), n);
  }
  CopyOut(out, state);
  return connected ? 1 : 0;
}

}  // namespace kbz
