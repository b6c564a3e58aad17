// The display of the web backend's deterministic mode: the display it wraps decides everything (modes, surfaces,
// faults, the screenshot), and each copy to the front is also shown on the canvas, as the copy places it.
#include <vector>

#include "platform/common/capture.h"
#include "platform/web/web_backend.h"

namespace kbz::platform {

namespace {

// Every call goes to inner_, a plain pointer that is never deleted here. Only Blt and BltFast add
// anything, and only after the inner copy did not fail, so the canvas shows just what reached the
// front.
class CanvasDisplay : public Display {
 public:
  explicit CanvasDisplay(Display* inner) : inner_(inner) {}

  Result CheckAvailable() override { return inner_->CheckAvailable(); }
  std::string UnavailableReason() override { return inner_->UnavailableReason(); }
  Result Open() override { return inner_->Open(); }
  void Close() override { inner_->Close(); }
  Result EnumModes(const std::function<bool(const DisplayModeInfo&)>& visit) override {
    return inner_->EnumModes(visit);
  }
  int32_t DesktopDepth(WindowHandle window) override { return inner_->DesktopDepth(window); }
  Result SetCooperativeLevel(WindowHandle window, bool exclusive) override {
    return inner_->SetCooperativeLevel(window, exclusive);
  }
  Result SetDisplayMode(int32_t width, int32_t height, int32_t depth) override {
    return inner_->SetDisplayMode(width, height, depth);
  }
  Result RestoreDisplayMode() override { return inner_->RestoreDisplayMode(); }
  Result CreatePrimarySurface(std::unique_ptr<Surface>* surface) override {
    return inner_->CreatePrimarySurface(surface);
  }
  Result CreateBackSurface(int32_t width, int32_t height, std::unique_ptr<Surface>* surface) override {
    return inner_->CreateBackSurface(width, height, surface);
  }
  Result CreateClipper(WindowHandle window, Surface& primary) override {
    return inner_->CreateClipper(window, primary);
  }

  Result Blt(Surface& front, const ScreenRect& dest, Surface& source) override {
    const Result r = inner_->Blt(front, dest, source);
    // The source is stretched to the destination's size, and the destination's position is
    // ignored: a 320x240 source copied to (0,0)-(640,480) is shown as a 640x480 picture.
    if (!Failed(r)) Show(source, dest.right - dest.left, dest.bottom - dest.top);
    return r;
  }
  Result BltFast(Surface& front, int32_t x, int32_t y, Surface& source) override {
    const Result r = inner_->BltFast(front, x, y, source);
    // The whole screen, the picture placed on black where it does not cover it.
    if (!Failed(r)) ShowPlaced(source, front.width(), front.height(), x, y);
    return r;
  }

  bool SetVsync(bool on) override { return inner_->SetVsync(on); }
  int32_t RefreshRate() override { return inner_->RefreshRate(); }
  void Finish() override { inner_->Finish(); }

 private:
  // The source's pixels, read through a lock (it is unlocked whenever it is copied to the front).
  bool Read(Surface& source, Picture* picture, int32_t width, int32_t height) {
    // When the lock fails nothing is shown, while the copy's own result is still returned
    // unchanged.
    SurfaceLock lock;
    if (Failed(source.Lock(&lock))) return false;
    picture->CaptureStretched(lock.bits, lock.pitch, source.width(), source.height(), source.depth(), width, height);
    source.Unlock();
    return !picture->empty();
  }

  void Show(Surface& source, int32_t width, int32_t height) {
    Picture picture;
    // An empty or inverted destination rectangle shows nothing.
    if (width <= 0 || height <= 0 || !Read(source, &picture, width, height)) return;
    const std::vector<uint8_t> rgb = PictureToRgb(picture);
    web_page::ShowRgb(picture.width, picture.height, rgb.data());
  }

  void ShowPlaced(Surface& source, int32_t screenWidth, int32_t screenHeight, int32_t x, int32_t y) {
    Picture picture;
    if (screenWidth <= 0 || screenHeight <= 0 || !Read(source, &picture, source.width(), source.height())) return;
    const std::vector<uint8_t> rgb = PictureToRgb(picture);
    // Three bytes per pixel, all zero, so uncovered areas stay black.
    std::vector<uint8_t> whole(static_cast<size_t>(screenWidth) * screenHeight * 3, 0);
    for (int32_t row = 0; row < picture.height; ++row) {
      const int32_t ty = y + row;
      // Rows and columns falling outside the screen are skipped. A 640x480 source placed at x =
      // -10 loses its first 10 columns.
      if (ty < 0 || ty >= screenHeight) continue;
      for (int32_t col = 0; col < picture.width; ++col) {
        const int32_t tx = x + col;
        if (tx < 0 || tx >= screenWidth) continue;
        const size_t from = (static_cast<size_t>(row) * picture.width + col) * 3;
        const size_t to = (static_cast<size_t>(ty) * screenWidth + tx) * 3;
        whole[to] = rgb[from];
        whole[to + 1] = rgb[from + 1];
        whole[to + 2] = rgb[from + 2];
      }
    }
    // The canvas always receives the front surface's full size, not the source's.
    web_page::ShowRgb(screenWidth, screenHeight, whole.data());
  }

  Display* inner_;
};

}  // namespace

std::unique_ptr<Display> CreateCanvasDisplay(Display* inner) { return std::make_unique<CanvasDisplay>(inner); }

}  // namespace kbz::platform
