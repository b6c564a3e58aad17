// Gamepads on Windows: XInput loaded at run time (see pads_xinput.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/pads.h"
#include "platform/win32/win32_window.h"

namespace kbz::platform {

class XInputPads : public Pads {
 public:
  explicit XInputPads(Win32Window& window);
  ~XInputPads() override;
  XInputPads(const XInputPads&) = delete;
  XInputPads& operator=(const XInputPads&) = delete;

  void Open() override;
  std::string Name(int32_t slot) override;
  // Reads every controller and posts the changes to the main window. Called at the start of each pass.
  void Poll();

 private:
  static constexpr uint32_t kPorts = 4;  // XInput's controller numbers 0..3
  struct Port {
    int32_t slot = -1;  // the slot of the connected pad, or -1
    bool asked = false;
    uint32_t lastAsked = 0;
    uint16_t buttons = 0;
    std::array<int16_t, 6> axes{};
  };
  void Post(uint32_t id, int32_t slot, intptr_t lParam);

  Win32Window& window_;
  bool opened_ = false;
  HMODULE library_ = nullptr;
  void* getState_ = nullptr;
  std::array<Port, kPorts> ports_{};
  std::array<bool, kPadSlots> slotTaken_{};
  std::array<std::string, kPadSlots> names_{};
};

}  // namespace kbz::platform
