// Gamepads: the backend turns its system's controllers into window messages (Msg::PadConnected,
// Msg::PadDisconnected, Msg::PadButtonDown, Msg::PadButtonUp, Msg::PadAxis of codes.h) delivered through the
// main window's message pump like any other input; the core keeps each slot's state from them. Slots 0..3 go
// to pads in the order they connect; a fifth pad is ignored until a slot is free.
#pragma once

#include <cstdint>
#include <string>

namespace kbz::platform {

inline constexpr int32_t kPadSlots = 4;

class Pads {
 public:
  virtual ~Pads() = default;
  // Starts pad input (SDL2 opens its game-controller subsystem here, Win32 loads XInput): from the next
  // message pump on, a Msg::PadConnected for each pad already there, then changes as they happen. Called by
  // the core on first use; further calls do nothing. A system without pad support does nothing.
  virtual void Open() = 0;
  // The name (UTF-8) of the pad that connected last in the slot; empty when unknown or never connected.
  virtual std::string Name(int32_t slot) = 0;
};

}  // namespace kbz::platform
