// The DirectDraw display: the device's mode list, the cooperative level and display mode, the primary
// surface (a flipping chain in full screen, whose attached buffer is never used), off-screen back surfaces
// in the display's own pixel format, the clipper of a window, and the copies onto the primary. Surfaces are
// the device's own, so a lost surface is reported as DisplayError::SurfaceLost and comes back through
// Restore. DirectDraw's result codes are the ones codes.h names and pass through unchanged.
#include "platform/win32/win32_backend.h"

#include <ddraw.h>

#include <cstring>
#include <vector>

#include "platform/common/capture.h"

namespace kbz::platform {

namespace {

// The largest side accepted for a back surface or the stretch surface; CreateBackSurface and
// Stretch both reject anything wider or taller.
constexpr int32_t kMaxSurfaceSide = 16384;

Result FromHresult(HRESULT hr) { return static_cast<Result>(hr); }

// 32, 24 or 16 for a surface description's pixel format; 0 for a format the core does not write (palettes).
int32_t DepthOf(const DDSURFACEDESC& desc) {
  // Depth 0 is how the rest of the file spots an unusable format: VisitMode skips such modes and
  // CreateBackSurface refuses such a surface. For example, an 8-bit palette mode returns 0 here
  // even though its bit count is 8.
  if ((desc.dwFlags & DDSD_PIXELFORMAT) == 0 || (desc.ddpfPixelFormat.dwFlags & DDPF_RGB) == 0) return 0;
  if ((desc.ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8) != 0) return 0;
  const DWORD bits = desc.ddpfPixelFormat.dwRGBBitCount;
  return bits == 32 || bits == 24 || bits == 16 ? static_cast<int32_t>(bits) : 0;
}

// Wraps one DirectDraw surface and owns the single reference passed in, releasing it on
// destruction. Width, height and depth are fixed at wrap time from the surface's own description.
class DirectDrawSurface : public Surface {
 public:
  DirectDrawSurface(IDirectDrawSurface3* surface, int32_t width, int32_t height, int32_t depth, bool primary)
      : surface_(surface), width_(width), height_(height), depth_(depth), primary_(primary) {}
  ~DirectDrawSurface() override {
    // A surface still locked through Lock is unlocked before its reference is dropped.
    if (locked_) surface_->Unlock(nullptr);
    surface_->Release();
  }

  Result Lock(SurfaceLock* lock) override {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    // Locks the whole surface write-only and waits while the device is busy. The pitch handed back
    // can exceed width times bytes per pixel, so rows must be stepped by pitch. On failure *lock
    // is left untouched.
    const HRESULT hr = surface_->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
    if (FAILED(hr)) return FromHresult(hr);
    locked_ = true;
    lock->bits = static_cast<uint8_t*>(desc.lpSurface);
    lock->pitch = static_cast<int32_t>(desc.lPitch);
    return Ok;
  }
  Result Unlock() override {
    const HRESULT hr = surface_->Unlock(nullptr);
    // Cleared even when Unlock fails, so the destructor never unlocks twice.
    locked_ = false;
    return FromHresult(hr);
  }
  Result Restore() override { return FromHresult(surface_->Restore()); }
  int32_t width() const override { return width_; }
  int32_t height() const override { return height_; }
  int32_t depth() const override { return depth_; }

  // Borrowed pointer: it is not add-ref'd, and it stays valid only while this wrapper lives.
  IDirectDrawSurface3* surface() const { return surface_; }
  bool primary() const { return primary_; }

 private:
  IDirectDrawSurface3* surface_;
  int32_t width_, height_, depth_;
  bool primary_;
  // Only Lock and Unlock track this; Stretch and Remember lock the interface directly and unlock
  // it themselves.
  bool locked_ = false;
};

// Creates a surface and queries its third interface; releases the first interface whatever the outcome.
HRESULT MakeSurface(IDirectDraw2* dd, DDSURFACEDESC* desc, IDirectDrawSurface3** out) {
  IDirectDrawSurface* first = nullptr;
  HRESULT hr = dd->CreateSurface(desc, &first, nullptr);
  if (FAILED(hr)) return hr;
  hr = first->QueryInterface(IID_IDirectDrawSurface3, reinterpret_cast<void**>(out));
  first->Release();
  return hr;
}

struct ModeVisit {
  // Carries the caller's function through the void* context of DirectDraw's C callback. It points
  // at the EnumModes argument, which outlives the enumeration.
  const std::function<bool(const DisplayModeInfo&)>* visit;
};

HRESULT WINAPI VisitMode(LPDDSURFACEDESC desc, LPVOID context) {
  const auto* v = static_cast<const ModeVisit*>(context);
  const int32_t depth = desc != nullptr ? DepthOf(*desc) : 0;
  // Modes with no usable format are skipped silently; the visitor never sees them.
  if (depth == 0) return DDENUMRET_OK;
  const DisplayModeInfo mode{static_cast<int32_t>(desc->dwWidth), static_cast<int32_t>(desc->dwHeight), depth,
                             static_cast<int32_t>(desc->dwRefreshRate)};
  // A visitor answering false stops the enumeration.
  return (*v->visit)(mode) ? DDENUMRET_OK : DDENUMRET_CANCEL;
}

// State builds up in call order. Open sets dd_, SetCooperativeLevel sets window_ and exclusive_,
// and SetDisplayMode sets modeSet_. CreatePrimarySurface reads exclusive_ to choose a flipping
// chain or a single surface. Close undoes the mode and drops every DirectDraw object this class
// holds.
class DirectDrawDisplay : public Display {
 public:
  explicit DirectDrawDisplay(Win32Context& context) : context_(context) {}
  // Close restores a mode this object set and releases the device.
  ~DirectDrawDisplay() override { Close(); }

  Result CheckAvailable() override {
    // Cleared first so a reason from an earlier failed check does not outlive a later success.
    reason_.clear();
    IDirectDraw* dd = nullptr;
    // A throwaway device used only for the check; dd_ is not touched, so this works before or
    // after Open.
    HRESULT hr = DirectDrawCreate(nullptr, &dd, nullptr);
    if (SUCCEEDED(hr)) {
      hr = dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
      dd->Release();
    }
    if (FAILED(hr)) {
      reason_ = "DirectDraw cannot be used here; run with --headless to play without a display";
      return FromHresult(hr);
    }
    return Ok;
  }
  std::string UnavailableReason() override { return reason_; }

  Result Open() override {
    // Closing first means reopening never leaks the old device or leaves a changed mode behind.
    Close();
    IDirectDraw* first = nullptr;
    HRESULT hr = DirectDrawCreate(nullptr, &first, nullptr);
    if (FAILED(hr)) return FromHresult(hr);
    hr = first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd_));
    first->Release();
    if (FAILED(hr)) {
      dd_ = nullptr;
      // Only the second interface is usable here, so its absence is reported as NoInterface rather
      // than as DirectDraw's code.
      return Error::NoInterface;
    }
    return Ok;
  }

  void Close() override {
    // The stretch surface was made by dd_, so it is released before the device. exclusive_ and
    // vsync_ are not reset here.
    stretch_.reset();
    if (dd_ != nullptr) {
      // Only a mode this object set is undone.
      if (modeSet_) dd_->RestoreDisplayMode();
      dd_->Release();
    }
    dd_ = nullptr;
    modeSet_ = false;
    window_ = nullptr;
  }

  Result EnumModes(const std::function<bool(const DisplayModeInfo&)>& visit) override {
    // Not open: DisplayError::Generic.
    if (dd_ == nullptr) return DisplayError::Generic;
    ModeVisit v{&visit};
    return FromHresult(dd_->EnumDisplayModes(0, nullptr, &v, &VisitMode));
  }

  int32_t DesktopDepth(WindowHandle window) override {
    HDC dc = GetDC(static_cast<HWND>(window));
    // With no device context, 32 is assumed.
    if (dc == nullptr) return 32;
    // Bits per pixel times planes, e.g. 32 x 1 = 32 on a true-colour desktop.
    const int32_t depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    ReleaseDC(static_cast<HWND>(window), dc);
    return depth;
  }

  Result SetCooperativeLevel(WindowHandle window, bool exclusive) override {
    if (dd_ == nullptr) return DisplayError::Generic;
    const DWORD flags = exclusive ? (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) : DDSCL_NORMAL;
    const HRESULT hr = dd_->SetCooperativeLevel(static_cast<HWND>(window), flags);
    if (FAILED(hr)) return FromHresult(hr);
    // Stored only on success, so a failed switch keeps the earlier window and level.
    window_ = static_cast<HWND>(window);
    exclusive_ = exclusive;
    return Ok;
  }

  Result SetDisplayMode(int32_t width, int32_t height, int32_t depth) override {
    if (dd_ == nullptr) return DisplayError::Generic;
    if (width <= 0 || height <= 0 || depth <= 0) return DisplayError::InvalidParams;
    const HRESULT hr =
        dd_->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height), static_cast<DWORD>(depth), 0, 0);
    if (FAILED(hr)) return FromHresult(hr);
    // Marks the mode so Close and RestoreDisplayMode undo it.
    modeSet_ = true;
    return Ok;
  }

  Result RestoreDisplayMode() override {
    // Nothing to undo returns Ok.
    if (dd_ == nullptr || !modeSet_) return Ok;
    // Cleared before the call, so a failed restore is not retried by Close.
    modeSet_ = false;
    return FromHresult(dd_->RestoreDisplayMode());
  }

  Result CreatePrimarySurface(std::unique_ptr<Surface>* surface) override {
    if (dd_ == nullptr) return DisplayError::Generic;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (exclusive_) {
      desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
      // One attached back buffer makes the chain valid; copies go to the primary itself.
      desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
      desc.dwBackBufferCount = 1;
    } else {
      desc.dwFlags = DDSD_CAPS;
      desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    }
    IDirectDrawSurface3* made = nullptr;
    const HRESULT hr = MakeSurface(dd_, &desc, &made);
    if (FAILED(hr)) return FromHresult(hr);
    *surface = Wrap(made, true);
    return Ok;
  }

  Result CreateBackSurface(int32_t width, int32_t height, std::unique_ptr<Surface>* surface) override {
    if (dd_ == nullptr) return DisplayError::Generic;
    // Each side must be in 1..16384.
    if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide)
      return DisplayError::InvalidParams;
    // No pixel format: the surface takes the display's.
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    IDirectDrawSurface3* made = nullptr;
    const HRESULT hr = MakeSurface(dd_, &desc, &made);
    if (FAILED(hr)) return FromHresult(hr);
    auto wrapped = Wrap(made, false);
    // The early return destroys wrapped, which releases the new surface.
    if (wrapped->depth() == 0) return DisplayError::UnsupportedMode;  // a palette display: nothing to convert to
    *surface = std::move(wrapped);
    return Ok;
  }

  Result CreateClipper(WindowHandle window, Surface& primary) override {
    auto* front = dynamic_cast<DirectDrawSurface*>(&primary);
    // The primary must be a surface made by this display.
    if (dd_ == nullptr || front == nullptr) return DisplayError::InvalidParams;
    IDirectDrawClipper* clipper = nullptr;
    HRESULT hr = dd_->CreateClipper(0, &clipper, nullptr);
    if (FAILED(hr)) return FromHresult(hr);
    hr = clipper->SetHWnd(0, static_cast<HWND>(window));
    // The clipper is attached only if it could be tied to the window; either way the last error is
    // returned.
    if (SUCCEEDED(hr)) hr = front->surface()->SetClipper(clipper);
    // The front surface holds the only reference from now on.
    clipper->Release();
    return FromHresult(hr);
  }

  // A copy of another size is stretched here, nearest neighbour, into a surface of the window's size, which is
  // then copied 1:1: DirectDraw's own stretching may filter (it does under Wine), and the picture must be the
  // same everywhere (and the same as the screenshot).
  Result Blt(Surface& front, const ScreenRect& dest, Surface& source) override {
    auto* f = dynamic_cast<DirectDrawSurface*>(&front);
    auto* s = dynamic_cast<DirectDrawSurface*>(&source);
    if (f == nullptr || s == nullptr) return DisplayError::InvalidParams;
    // The destination size decides the path. For example, dest 0,0,640,480 from a 320x240 source
    // is first stretched into a 640x480 surface, then copied 1:1.
    const int32_t width = dest.right - dest.left, height = dest.bottom - dest.top;
    if (width <= 0 || height <= 0) return DisplayError::InvalidParams;
    IDirectDrawSurface3* from = s->surface();
    if (width != s->width() || height != s->height()) {
      const Result stretched = Stretch(*s, width, height);
      if (Failed(stretched)) return stretched;
      from = stretch_->surface();
    }
    RECT target{dest.left, dest.top, dest.right, dest.bottom};
    // Blocks for the vertical blank when vsync is on, just before the copy.
    WaitForBlank();
    const HRESULT hr = f->surface()->Blt(&target, from, nullptr, DDBLT_WAIT, nullptr);
    // Recorded at the shown size, and only after a successful copy.
    if (SUCCEEDED(hr)) Remember(*s, width, height);
    return FromHresult(hr);
  }

  // Copies at the source's own size to (x, y), with no stretching and no vertical-blank wait.
  Result BltFast(Surface& front, int32_t x, int32_t y, Surface& source) override {
    auto* f = dynamic_cast<DirectDrawSurface*>(&front);
    auto* s = dynamic_cast<DirectDrawSurface*>(&source);
    if (f == nullptr || s == nullptr) return DisplayError::InvalidParams;
    const HRESULT hr =
        f->surface()->BltFast(static_cast<DWORD>(x), static_cast<DWORD>(y),
                              reinterpret_cast<IDirectDrawSurface3*>(s->surface()), nullptr, DDBLTFAST_WAIT);
    if (SUCCEEDED(hr)) Remember(*s, s->width(), s->height());
    return FromHresult(hr);
  }

  // Vertical-blank waits: each copy to the front first waits for the next blank.
  bool SetVsync(bool on) override {
    vsync_ = on;
    if (!on || dd_ == nullptr) return true;
    BOOL blank = FALSE;
    return SUCCEEDED(dd_->GetVerticalBlankStatus(&blank));
  }

  int32_t RefreshRate() override {
    DWORD hz = 0;
    // Values 0 and 1 stand for the hardware default rather than a rate, so both are refused in
    // either source.
    if (dd_ != nullptr && SUCCEEDED(dd_->GetMonitorFrequency(&hz)) && hz > 1) return static_cast<int32_t>(hz);
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1)
      return static_cast<int32_t>(mode.dmDisplayFrequency);
    // 0 when neither DirectDraw nor the desktop settings give a rate.
    return 0;
  }

  void Finish() override { WriteScreenshot(context_.options.screenshotPath, shown_); }

 private:
  void WaitForBlank() {
    // The result of the wait is ignored; a failed wait only costs the sync.
    if (vsync_ && dd_ != nullptr) dd_->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
  }

  // Fills the stretch surface (made or remade at width x height) from source: target pixel (x, y) takes
  // source pixel (x * source width / width, y * source height / height).
  Result Stretch(DirectDrawSurface& source, int32_t width, int32_t height) {
    if (width > kMaxSurfaceSide || height > kMaxSurfaceSide) return DisplayError::InvalidParams;
    // Remade when the size or depth changes, since the copy below moves the source's bytes per
    // pixel into it.
    if (stretch_ && (stretch_->width() != width || stretch_->height() != height || stretch_->depth() != source.depth()))
      stretch_.reset();
    if (!stretch_) {
      std::unique_ptr<Surface> made;
      const Result r = CreateBackSurface(width, height, &made);
      if (Failed(r)) return r;
      stretch_.reset(static_cast<DirectDrawSurface*>(made.release()));
    }
    // 4, 3 or 2 bytes per pixel for depths 32, 24 and 16.
    const int32_t bytes = source.depth() / 8;
    DDSURFACEDESC from{};
    from.dwSize = sizeof from;
    HRESULT hr = source.surface()->Lock(nullptr, &from, DDLOCK_WAIT | DDLOCK_READONLY, nullptr);
    if (FAILED(hr)) return FromHresult(hr);
    DDSURFACEDESC to{};
    to.dwSize = sizeof to;
    hr = stretch_->surface()->Lock(nullptr, &to, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
    // A lost stretch surface is restored and locked once more. A lost source is returned to the
    // caller.
    if (hr == DDERR_SURFACELOST && SUCCEEDED(stretch_->surface()->Restore()))
      hr = stretch_->surface()->Lock(nullptr, &to, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
    if (FAILED(hr)) {
      // The source is unlocked on this path so it is not left locked.
      source.surface()->Unlock(nullptr);
      return FromHresult(hr);
    }
    const auto* src = static_cast<const uint8_t*>(from.lpSurface);
    auto* dst = static_cast<uint8_t*>(to.lpSurface);
    // The index products are computed in 64 bits.
    const int64_t sw = source.width(), sh = source.height();
    columns_.resize(static_cast<size_t>(width));
    // Worked case: source width 320, target 640, 4 bytes. Columns 0 and 1 both read pixel 0, and
    // column 639 reads pixel 319 at byte 1276.
    for (int32_t x = 0; x < width; ++x) columns_[static_cast<size_t>(x)] = static_cast<int32_t>(x * sw / width) * bytes;
    for (int32_t y = 0; y < height; ++y) {
      // Rows use the same mapping, stepped by each surface's own locked pitch rather than width
      // times bytes.
      const uint8_t* row = src + static_cast<int64_t>(y * sh / height) * from.lPitch;
      uint8_t* out = dst + static_cast<int64_t>(y) * to.lPitch;
      for (int32_t x = 0; x < width; ++x, out += bytes) std::memcpy(out, row + columns_[static_cast<size_t>(x)], bytes);
    }
    // Unlocked in the reverse order of locking.
    stretch_->surface()->Unlock(nullptr);
    source.surface()->Unlock(nullptr);
    return Ok;
  }

  // Size and depth come from what DirectDraw actually made, not from the request. This is how a
  // back surface learns the display's format.
  std::unique_ptr<DirectDrawSurface> Wrap(IDirectDrawSurface3* made, bool primary) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    made->GetSurfaceDesc(reinterpret_cast<LPDDSURFACEDESC>(&desc));
    return std::make_unique<DirectDrawSurface>(made, static_cast<int32_t>(desc.dwWidth),
                                               static_cast<int32_t>(desc.dwHeight), DepthOf(desc), primary);
  }

  // With --screenshot: the picture as it was copied, read back from the back surface.
  void Remember(DirectDrawSurface& source, int32_t width, int32_t height) {
    // Does nothing without a screenshot path.
    if (context_.options.screenshotPath.empty() || width <= 0 || height <= 0) return;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (FAILED(source.surface()->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) return;
    // The source is read at its own size; the shown size travels with it, so the screenshot
    // matches what the copy displayed.
    shown_.CaptureStretched(static_cast<const uint8_t*>(desc.lpSurface), static_cast<int32_t>(desc.lPitch),
                            source.width(), source.height(), source.depth(), width, height);
    source.surface()->Unlock(nullptr);
  }

  // Borrowed; it must outlive the display.
  Win32Context& context_;
  std::string reason_;
  // The only reference to the device, taken by Open and dropped by Close.
  IDirectDraw2* dd_ = nullptr;
  HWND window_ = nullptr;
  // Chooses the primary's kind in CreatePrimarySurface.
  bool exclusive_ = false;
  bool modeSet_ = false;
  bool vsync_ = false;  // kept across Open and Close
  Picture shown_;
  std::unique_ptr<DirectDrawSurface> stretch_;  // windowed copies of another size go through it
  // Kept as a member so each stretch reuses its storage.
  std::vector<int32_t> columns_;                // the stretch's source byte offset of each target column
};

}  // namespace

// The display does nothing until Open is called.
std::unique_ptr<Display> CreateDirectDrawDisplay(Win32Context& context) {
  return std::make_unique<DirectDrawDisplay>(context);
}

}  // namespace kbz::platform
