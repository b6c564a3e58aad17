// A display whose surfaces are in memory (common/memory_surface.h) and whose state the backend keeps itself:
// open or not, the window of the cooperative level and whether it is exclusive, the full-screen mode set and its
// depth, and the checks of that state every call makes, in the same order and with the same results on every
// such backend; the picture last shown, which Finish writes as the screenshot. The backend adds what it does
// with the device through the hooks below.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/common/capture.h"
#include "platform/display.h"

namespace kbz::platform {

class MemoryDisplay : public Display {
 public:
  // The largest back surface side: a larger one is DisplayError::InvalidParams.
  static constexpr int32_t kMaxSurfaceSide = 16384;

  // Open when CheckAvailable says Ok; DisplayError::Generic otherwise.
  Result Open() override;
  // Puts the desktop's mode back, lets the backend drop what it made (CloseDevice), and forgets the window.
  void Close() override;

  // Not open: DisplayError::Generic. Otherwise the backend's modes (VisitModes).
  Result EnumModes(const std::function<bool(const DisplayModeInfo&)>& visit) final;
  // Not open: DisplayError::Generic; no window, or one the backend does not take (TakesWindow):
  // DisplayError::InvalidParams.
  Result SetCooperativeLevel(WindowHandle window, bool exclusive) final;
  // Not open: DisplayError::Generic; not exclusive: DisplayError::NoExclusiveMode; then the backend's switch
  // (SwitchMode), after which the surfaces made have the mode's depth.
  Result SetDisplayMode(int32_t width, int32_t height, int32_t depth) final;
  // The backend's switch back (SwitchBack) when a mode was set; always Ok.
  Result RestoreDisplayMode() final;
  // Not open: DisplayError::Generic; no cooperative level: DisplayError::NoCooperativeLevelSet; then the
  // backend's primary (MakePrimary).
  Result CreatePrimarySurface(std::unique_ptr<Surface>* surface) final;
  // As the primary, and a side below 1 or above kMaxSurfaceSide: DisplayError::InvalidParams; then the backend's
  // back surface (MakeBack) in CurrentDepth().
  Result CreateBackSurface(int32_t width, int32_t height, std::unique_ptr<Surface>* surface) final;
  // Copies land only inside the window: a clipper needs nothing more. Not open or no window:
  // DisplayError::InvalidParams.
  Result CreateClipper(WindowHandle window, Surface& primary) final;

  // Writes the picture last shown to the options' screenshot path (nothing when it is empty).
  void Finish() override;

 protected:
  // The options are read when used: they outlive the display.
  explicit MemoryDisplay(const BackendOptions& options) : options_(options) {}

  // Drops what the device made (Close, after the mode is put back).
  virtual void CloseDevice() {}
  // Calls visit for each full-screen mode until it returns false.
  virtual Result VisitModes(const std::function<bool(const DisplayModeInfo&)>& visit) = 0;
  // Whether the backend can show in this window (never null here).
  virtual bool TakesWindow(WindowHandle) { return true; }
  // Switches the screen to exactly this mode (open and exclusive); Ok, or why not. modeSet() still tells
  // whether a mode was set before.
  virtual Result SwitchMode(int32_t width, int32_t height, int32_t depth) = 0;
  // Puts the desktop's mode back (a mode was set).
  virtual void SwitchBack() = 0;
  // The primary surface (open, with a cooperative level).
  virtual Result MakePrimary(std::unique_ptr<Surface>* surface) = 0;
  // A back surface of that size and depth (the size checked).
  virtual std::unique_ptr<Surface> MakeBack(int32_t width, int32_t height, int32_t depth) = 0;

  bool isOpen() const { return open_; }
  WindowHandle window() const { return window_; }
  bool modeSet() const { return modeSet_; }
  // The depth surfaces are made in: the mode's in full screen, else the desktop's.
  int32_t CurrentDepth() { return modeSet_ ? modeDepth_ : DesktopDepth(window_); }
  // Whether the run keeps the picture shown for a screenshot.
  bool keepsScreenshot() const { return !options_.screenshotPath.empty(); }

  Picture shown_;  // the picture last copied to the front, as the screen showed it

 private:
  const BackendOptions& options_;
  bool open_ = false;
  WindowHandle window_ = nullptr;
  bool exclusive_ = false;
  bool modeSet_ = false;
  int32_t modeDepth_ = 0;
};

}  // namespace kbz::platform
