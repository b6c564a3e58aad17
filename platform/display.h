// The display device: stands in for DirectDraw (availability check, display modes, front and back
// surfaces, lock, copy to the front, restore after loss). Operations return win32::Result codes.
#pragma once

namespace kbz::platform {

class Display {
 public:
  virtual ~Display() = default;
  // Called once when the host ends: writes the screenshot or capture the options asked for.
  virtual void Finish() {}
};

}  // namespace kbz::platform
