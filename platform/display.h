// The display device: stands in for DirectDraw. An availability check, the display-mode list and mode
// setting, the desktop depth, a front (visible) surface and off-screen back surfaces in the display's depth,
// lock/unlock, the copy of a back surface onto the front (stretched to the client area when windowed), and
// restore after a surface was lost. Operations return Result codes (Ok or a DisplayError) so that
// the core can write its failure lines.
//
// Call order (the video core, main thread only): CheckAvailable at start; then for each window Open,
// EnumModes (full screen), SetCooperativeLevel, SetDisplayMode (full screen), CreatePrimarySurface,
// CreateBackSurface, CreateClipper (windowed); once per frame Lock/Unlock of the back surface and Blt or
// BltFast onto the front; at the end RestoreDisplayMode, the surfaces released (back, then front), Close.
// The core owns the surfaces it creates and releases them before Close.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/codes.h"
#include "platform/window.h"

namespace kbz::platform {

// One entry of the display-mode list. depth is 32, 24 or 16 (bits per pixel as the surfaces store them).
struct DisplayModeInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  int32_t refreshRate = 0;  // Hz; 0 when unknown
};

// What a lock yields: the address of the first row and the bytes from one row to the next. The pitch may
// be larger than width x bytes per pixel.
struct SurfaceLock {
  uint8_t* bits = nullptr;
  int32_t pitch = 0;
};

class Surface {
 public:
  virtual ~Surface() = default;
  // Locks the whole surface for writing. DisplayError::SurfaceLost when the surface was lost.
  virtual Result Lock(SurfaceLock* lock) = 0;
  virtual Result Unlock() = 0;
  // Gives a lost surface its memory back (the contents are undefined afterwards).
  virtual Result Restore() = 0;
  virtual int32_t width() const = 0;
  virtual int32_t height() const = 0;
  virtual int32_t depth() const = 0;
};

class Display {
 public:
  virtual ~Display() = default;

  // The availability check: Ok when a display device can be opened at all. Nothing of it is kept.
  virtual Result CheckAvailable() = 0;
  // After a failed CheckAvailable: why, and what the user can do, as one line of text; empty when the
  // backend has nothing to add.
  virtual std::string UnavailableReason() { return {}; }

  // Opens the device for the current main window. Error::NoInterface: the device exists but lacks what the
  // core needs; any other failure: no device.
  virtual Result Open() = 0;
  // Releases the device (after the core has released its surfaces). Safe when not open.
  virtual void Close() = 0;

  // Calls visit for every full-screen mode in the device's order until visit returns false.
  virtual Result EnumModes(const std::function<bool(const DisplayModeInfo&)>& visit) = 0;
  // Bits per pixel of the desktop the window is on (32, 24 or 16): the depth windowed mode adopts.
  virtual int32_t DesktopDepth(WindowHandle window) = 0;
  // Windowed (exclusive = false) or full screen on the window (exclusive = true).
  virtual Result SetCooperativeLevel(WindowHandle window, bool exclusive) = 0;
  // Full screen: switches the screen to exactly this mode.
  virtual Result SetDisplayMode(int32_t width, int32_t height, int32_t depth) = 0;
  // Puts the desktop's mode back (no effect when no mode was set).
  virtual Result RestoreDisplayMode() = 0;

  // The visible surface: the whole screen in full screen, the window's client area when windowed.
  virtual Result CreatePrimarySurface(std::unique_ptr<Surface>* surface) = 0;
  // An off-screen surface of width x height in the display's current depth.
  virtual Result CreateBackSurface(int32_t width, int32_t height, std::unique_ptr<Surface>* surface) = 0;
  // Windowed: keeps copies onto the primary inside the window's visible region.
  virtual Result CreateClipper(WindowHandle window, Surface& primary) = 0;

  // Windowed copy: the whole source stretched (nearest neighbour) onto dest, in screen pixels.
  virtual Result Blt(Surface& front, const ScreenRect& dest, Surface& source) = 0;
  // Full-screen copy: the whole source, unscaled, with its top-left corner at (x, y).
  virtual Result BltFast(Surface& front, int32_t x, int32_t y, Surface& source) = 0;

  // Frame pacing. Asks each copy to the front to wait for the vertical blank (on) or not (off); true when
  // the copies now wait as asked, false when the device cannot wait (the core then paces by the clock at
  // RefreshRate()). Kept across surface and window re-creation; off at start.
  virtual bool SetVsync(bool on) = 0;
  // The refresh rate of the screen the window is on, in Hz; 0 when unknown.
  virtual int32_t RefreshRate() = 0;

  // Called once when the host ends: writes the screenshot the options asked for.
  virtual void Finish() {}
};

}  // namespace kbz::platform
