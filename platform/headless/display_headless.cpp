// The headless display: the modes of --modes, the desktop depth of --desktop-depth, back surfaces in system
// memory whose pitch is wider than their rows, the surface faults of --fault, and the picture last copied to
// the front, written by --screenshot.
#include <cstring>
#include <vector>

#include "platform/common/capture.h"
#include "platform/common/memory_display.h"
#include "platform/common/memory_surface.h"
#include "platform/headless/headless_backend.h"

namespace kbz::platform {

namespace {

class HeadlessDisplay;

// Back rows are padded to a multiple of 16 bytes plus 16 more, and the padding is filled with this byte, so
// that a copy that ignores the pitch shows at once.
constexpr RowLayout kBackRows{16, 16, 0xCD};

// A surface in memory with the faults of --fault: the back surface is lost before its pass's first lock,
// and a hard loss refuses the restore for that pass.
class HeadlessSurface : public MemorySurface {
 public:
  HeadlessSurface(HeadlessDisplay& owner, Role role, int32_t width, int32_t height, int32_t depth)
      : MemorySurface(role, width, height, depth, kBackRows), owner_(owner) {}

  Result Lock(SurfaceLock* lock) override;
  Result Restore() override;

 private:
  HeadlessDisplay& owner_;
};

class HeadlessDisplay : public MemoryDisplay {
 public:
  explicit HeadlessDisplay(HeadlessContext& context) : MemoryDisplay(context.options), context_(context) {}

  Result CheckAvailable() override { return options().HasFault(FaultKind::NoDisplay) ? DisplayError::Generic : Ok; }

  int32_t DesktopDepth(WindowHandle) override { return options().desktopDepth; }

  Result Blt(Surface& front, const ScreenRect& dest, Surface& source) override {
    HeadlessSurface* src = nullptr;
    const Result r = CheckCopy(front, source, &src);
    if (Failed(r)) return r;
    const int32_t w = dest.right - dest.left;
    const int32_t h = dest.bottom - dest.top;
    if (w <= 0 || h <= 0) return DisplayError::InvalidParams;
    shown_.CaptureStretched(src->bits(), src->pitch(), src->width(), src->height(), src->depth(), w, h);
    return Ok;
  }

  Result BltFast(Surface& front, int32_t x, int32_t y, Surface& source) override {
    HeadlessSurface* src = nullptr;
    const Result r = CheckCopy(front, source, &src);
    if (Failed(r)) return r;
    const int32_t sw = front.width(), sh = front.height();
    if (x == 0 && y == 0 && src->width() == sw && src->height() == sh) {
      shown_.Capture(src->bits(), src->pitch(), sw, sh, src->depth());
      return Ok;
    }
    // The screen is larger than the picture, or the picture is placed elsewhere: compose it on black.
    Picture whole;
    std::vector<uint8_t> black(static_cast<size_t>(sw > 0 ? sw : 0) * BytesPerPixel(src->depth()), 0);
    whole.Capture(black.data(), 0, sw, sh, src->depth());
    if (whole.empty()) return DisplayError::InvalidParams;
    const int32_t bpp = BytesPerPixel(src->depth());
    for (int32_t row = 0; row < src->height(); ++row) {
      const int32_t ty = y + row;
      if (ty < 0 || ty >= sh) continue;
      for (int32_t col = 0; col < src->width(); ++col) {
        const int32_t tx = x + col;
        if (tx < 0 || tx >= sw) continue;
        std::memcpy(whole.bytes.data() + (static_cast<size_t>(ty) * sw + tx) * bpp,
                    src->bits() + static_cast<ptrdiff_t>(row) * src->pitch() + static_cast<ptrdiff_t>(col) * bpp,
                    static_cast<size_t>(bpp));
      }
    }
    shown_ = std::move(whole);
    return Ok;
  }

  // No vertical blank to wait for: the core paces by the virtual clock at the modes' 60 Hz.
  bool SetVsync(bool on) override { return !on; }
  int32_t RefreshRate() override { return 60; }

  // The back-surface faults of this pass: the surface is lost once before the pass's first lock.
  void ApplyBackFaults(HeadlessSurface& surface) {
    const uint32_t pass = context_.pass;
    if (lostBackPass_ != pass &&
        (options().HasFaultAt(FaultKind::LostBack, pass) || options().HasFaultAt(FaultKind::LostBackHard, pass))) {
      lostBackPass_ = pass;
      surface.lost = true;
    }
  }
  bool RestoreRefused() const { return options().HasFaultAt(FaultKind::LostBackHard, context_.pass); }

 private:
  const HeadlessOptions& options() const { return context_.headless; }

  Result VisitModes(const std::function<bool(const DisplayModeInfo&)>& visit) override {
    for (const DisplayMode& m : options().modes)
      if (!visit(DisplayModeInfo{m.width, m.height, m.depth, 60})) break;
    return Ok;
  }

  // The mode must be one of --modes; the window's screen takes its size, the desktop's kept for the way back.
  Result SwitchMode(int32_t width, int32_t height, int32_t depth) override {
    bool offered = false;
    for (const DisplayMode& m : options().modes)
      if (m.width == width && m.height == height && m.depth == depth) offered = true;
    if (!offered) return DisplayError::InvalidMode;
    if (options().HasFault(FaultKind::RefuseMode)) return platform::Error::NotImplemented;
    if (!modeSet()) {
      desktopWidth_ = context_.window.ScreenWidth();
      desktopHeight_ = context_.window.ScreenHeight();
    }
    context_.window.SetScreenSize(width, height);
    return Ok;
  }
  void SwitchBack() override { context_.window.SetScreenSize(desktopWidth_, desktopHeight_); }

  Result MakePrimary(std::unique_ptr<Surface>* surface) override {
    *surface = std::make_unique<HeadlessSurface>(*this, HeadlessSurface::Role::Primary, context_.window.ScreenWidth(),
                                                 context_.window.ScreenHeight(), CurrentDepth());
    return Ok;
  }
  std::unique_ptr<Surface> MakeBack(int32_t width, int32_t height, int32_t depth) override {
    return std::make_unique<HeadlessSurface>(*this, HeadlessSurface::Role::Back, width, height, depth);
  }

  // A copy to the front: the front may be lost (the lost-front fault loses it once at its pass), the source
  // must be a back surface that is neither lost nor locked.
  Result CheckCopy(Surface& front, Surface& source, HeadlessSurface** src) {
    auto* f = dynamic_cast<HeadlessSurface*>(&front);
    auto* s = dynamic_cast<HeadlessSurface*>(&source);
    if (f == nullptr || s == nullptr || f->role() != HeadlessSurface::Role::Primary ||
        s->role() != HeadlessSurface::Role::Back)
      return DisplayError::InvalidParams;
    const uint32_t pass = context_.pass;
    if (lostFrontPass_ != pass && options().HasFaultAt(FaultKind::LostFront, pass)) {
      lostFrontPass_ = pass;
      f->lost = true;
    }
    if (f->lost || s->lost) return DisplayError::SurfaceLost;
    if (s->locked()) return DisplayError::SurfaceBusy;
    *src = s;
    return Ok;
  }

  HeadlessContext& context_;
  int32_t desktopWidth_ = 0;
  int32_t desktopHeight_ = 0;
  uint32_t lostBackPass_ = UINT32_MAX;
  uint32_t lostFrontPass_ = UINT32_MAX;
};

Result HeadlessSurface::Lock(SurfaceLock* lock) {
  if (role() == Role::Back) owner_.ApplyBackFaults(*this);
  return MemorySurface::Lock(lock);
}

Result HeadlessSurface::Restore() {
  if (!lost) return Ok;
  if (role() == Role::Back && owner_.RestoreRefused()) return DisplayError::WrongMode;
  return MemorySurface::Restore();
}

}  // namespace

std::unique_ptr<Display> CreateHeadlessDisplay(HeadlessContext& context) {
  return std::make_unique<HeadlessDisplay>(context);
}

}  // namespace kbz::platform
