// The state checks every display with memory surfaces makes, in one place.
#include "platform/common/memory_display.h"

namespace kbz::platform {

// Fails without changing any state when CheckAvailable fails, whatever the failure, and then
// reports only DisplayError::Generic. On success it marks the display open; the window, exclusive
// flag and mode from any earlier run are left as they were.
Result MemoryDisplay::Open() {
  if (Failed(CheckAvailable())) return DisplayError::Generic;
  open_ = true;
  return Ok;
}

void MemoryDisplay::Close() {
  // The mode is put back before CloseDevice, so the backend still has its device when it switches
  // back; this also clears modeSet_.
  RestoreDisplayMode();
  CloseDevice();
  open_ = false;
  window_ = nullptr;
  exclusive_ = false;
}

Result MemoryDisplay::EnumModes(const std::function<bool(const DisplayModeInfo&)>& visit) {
  if (!open_) return DisplayError::Generic;
  return VisitModes(visit);
}

Result MemoryDisplay::SetCooperativeLevel(WindowHandle window, bool exclusive) {
  if (!open_) return DisplayError::Generic;
  // The open check comes first, so a closed display reports Generic even for a null window.
  if (window == nullptr || !TakesWindow(window)) return DisplayError::InvalidParams;
  window_ = window;
  exclusive_ = exclusive;
  return Ok;
}

Result MemoryDisplay::SetDisplayMode(int32_t width, int32_t height, int32_t depth) {
  if (!open_) return DisplayError::Generic;
  // Exclusive is whatever the last successful SetCooperativeLevel asked for.
  if (!exclusive_) return DisplayError::NoExclusiveMode;
  const Result r = SwitchMode(width, height, depth);
  // On failure modeSet_ and modeDepth_ keep their earlier values, so a mode set before still
  // decides CurrentDepth.
  if (Failed(r)) return r;
  modeSet_ = true;
  modeDepth_ = depth;
  return Ok;
}

Result MemoryDisplay::RestoreDisplayMode() {
  // Works whether or not the display is open, and a second call does not switch back again.
  if (modeSet_) SwitchBack();
  modeSet_ = false;
  return Ok;
}

Result MemoryDisplay::CreatePrimarySurface(std::unique_ptr<Surface>* surface) {
  if (!open_) return DisplayError::Generic;
  if (window_ == nullptr) return DisplayError::NoCooperativeLevelSet;
  return MakePrimary(surface);
}

Result MemoryDisplay::CreateBackSurface(int32_t width, int32_t height, std::unique_ptr<Surface>* surface) {
  if (!open_) return DisplayError::Generic;
  if (window_ == nullptr) return DisplayError::NoCooperativeLevelSet;
  // For example, a side of 16384 is taken and 16385 is refused; after SetDisplayMode(640, 480, 16)
  // the surface is 16-bit until the mode is restored.
  if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide)
    return DisplayError::InvalidParams;
  *surface = MakeBack(width, height, CurrentDepth());
  return Ok;
}

Result MemoryDisplay::CreateClipper(WindowHandle window, Surface&) {
  // Unlike the surfaces, this needs only a non-null window, not a cooperative level, and the
  // surface is not looked at.
  return open_ && window != nullptr ? Ok : DisplayError::InvalidParams;
}

// shown_ is written as it stands, which may be a picture never filled if nothing was shown.
void MemoryDisplay::Finish() { WriteScreenshot(options_.screenshotPath, shown_); }

}  // namespace kbz::platform
