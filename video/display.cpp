// The display device and the main window: the availability check, opening the display (window, device,
// mode search, cooperative level, mode, front and back surfaces, clipper, frame buffer), ReInitVideo and the
// teardown at shutdown.
#include "platform/display.h"

#include <string>

#include "base/log.h"
#include "kebzo/keys.h"
#include "platform/window.h"
#include "render/render.h"
#include "video/video.h"
#include "video/video_state.h"

namespace kbz {

using platform::Failed;
using platform::Result;

namespace {
VideoState* g_linked = nullptr;  // the engine's state while linked
}  // namespace

void LinkVideo(VideoState& state, const VideoHost& host) {
  g_linked = &state;
  state.host = host;
}

void UnlinkVideo() {
  if (g_linked != nullptr) g_linked->host = VideoHost{};
  g_linked = nullptr;
}

VideoState& CurrentVideo() { return *g_linked; }

ModuleSettings& VideoSettings() {
  static ModuleSettings none;  // read before the host has linked video to its settings (unit tests)
  return g_linked != nullptr && g_linked->host.settings != nullptr ? g_linked->host.settings() : none;
}

namespace {

platform::Window& Win() { return *CurrentVideo().host.window; }

// Whether a display device can be used at all. Nothing of the attempt is kept.
bool CheckDirectX5() {
  platform::Display* display = CurrentVideo().host.display;
  if (display == nullptr) return false;
  return !Failed(display->CheckAvailable());
}

void FreeDirectDraw() { CurrentVideo().display = nullptr; }

bool LoadDirectDraw() {
  VideoState& video = CurrentVideo();
  FreeDirectDraw();
  video.display = video.host.display;
  if (video.display == nullptr) {
    FreeDirectDraw();
    LogPrintf("<= [FAIL] DX5 library init failed.\n");
    return false;
  }
  return true;
}

bool CreateMainWindow() {
  VideoState& video = CurrentVideo();
  video.window = nullptr;
  // The class is registered by the first window; every later registration is refused, which is harmless.
  if (video.classRegistered) LogPrintf("RegisterClassEx failed.\n");
  video.classRegistered = true;
  const ModuleSettings& s = VideoSettings();
  platform::WindowDesc desc;
  desc.title = video.host.windowTitle != nullptr ? video.host.windowTitle() : "";
  desc.width = s.width;
  desc.height = s.height;
  desc.windowed = s.windowed != 0;
  desc.coverDesktop = DesktopFullScreen();
  desc.proc = video.host.windowProc;
  video.window = Win().CreateMainWindow(desc);
  if (video.window == nullptr) {
    LogPrintf("<= [FAIL] CreateWindowEx failed.\n");
    return false;
  }
  return true;
}

// Full screen: the first of 32, 24 and 16 bits at which the display offers the frame size. Leaves the
// depth in the settings; false only when the enumeration itself fails.
bool SearchMode() {
  ModuleSettings& s = VideoSettings();
  static const int32_t kDepths[] = {32, 24, 16};
  for (size_t i = 0; i < sizeof kDepths / sizeof kDepths[0]; ++i) {
    s.bitsPerPixel = kDepths[i];
    bool found = false;
    const Result r = CurrentVideo().display->EnumModes([&](const platform::DisplayModeInfo& mode) {
      if (mode.width != s.width || mode.height != s.height || mode.depth != s.bitsPerPixel) return true;
      LogPrintf("Selected mode %dx%dx%d@%d\n", mode.width, mode.height, mode.depth, mode.refreshRate);
      found = true;
      return false;
    });
    if (Failed(r)) {
      LogPrintf("<= [FAIL] EnumDisplayModes failed (0x%x)\n", r);
      return false;
    }
    if (found) return true;
    if (i + 1 < sizeof kDepths / sizeof kDepths[0]) LogPrintf("=> degrading to %d-bits.\n", kDepths[i + 1]);
  }
  return true;
}

bool CreateDisplay() {
  VideoState& video = CurrentVideo();
  ModuleSettings& s = VideoSettings();
  platform::Display& display = *video.display;
  video.deviceOpen = false;
  if (!CreateMainWindow()) return false;

  const Result opened = display.Open();
  if (opened == platform::Error::NoInterface) {
    LogPrintf("<= [FAIL] QueryInterface failed.\n");
    return false;
  }
  if (Failed(opened)) return false;
  video.deviceOpen = true;

  // Full screen on the desktop keeps the desktop's mode: it adopts its depth, as a window does, and sets no
  // mode of its own.
  const bool windowed = s.windowed != 0;
  const bool exclusive = !windowed && !DesktopFullScreen();
  if (!exclusive) {
    s.bitsPerPixel = display.DesktopDepth(video.window);
  } else if (!SearchMode()) {
    return false;
  }

  Result r = display.SetCooperativeLevel(video.window, exclusive);
  if (Failed(r)) {
    LogPrintf("<= [FAIL] SetCooperativeLevel failed (0x%x).\n", r);
    return false;
  }
  if (exclusive) {
    r = display.SetDisplayMode(s.width, s.height, s.bitsPerPixel);
    if (Failed(r)) {
      LogPrintf("<= [FAIL] SetDisplayMode %dx%dx%dx failed (0x%x).\n", s.width, s.height, s.bitsPerPixel, r);
      return false;
    }
  }

  r = display.CreatePrimarySurface(&video.front);
  if (Failed(r) || !video.front) {
    video.front.reset();
    LogPrintf("CreateSurface (front buffer) failed (0x%x).\n", r);
    return false;
  }

  video.back = CreateBackSurface(s.width, s.height);

  video.presentRect = Win().ClientRectOnScreen(video.window);

  if (!exclusive) {
    r = display.CreateClipper(video.window, *video.front);
    if (Failed(r)) {
      LogPrintf("<= [FAIL] Unable to create clipper (0x%x)\n", r);
      return false;
    }
  }

  CreateFrameBuffer();
  UpdatePresentRect();
  video.lastGoodMode = {s.width, s.height, s.bitsPerPixel, s.windowed};
  video.hasGoodMode = true;
  return true;
}

// Releases back buffer, front buffer and the device, in that order, each only if present.
void ReleaseDisplay() {
  VideoState& video = CurrentVideo();
  video.back.reset();
  video.front.reset();
  if (video.deviceOpen && video.display != nullptr) video.display->Close();
  video.deviceOpen = false;
}

void DestroyMainWindow() {
  VideoState& video = CurrentVideo();
  if (video.window != nullptr) Win().DestroyMainWindow(video.window);
  video.window = nullptr;
}

void RestoreDisplayMode() {
  VideoState& video = CurrentVideo();
  if (video.deviceOpen && video.display != nullptr) video.display->RestoreDisplayMode();
}

// Takes the window and display down and builds them again from the settings as they are now.
bool RebuildDisplay() {
  VideoState& video = CurrentVideo();
  RestoreDisplayMode();
  ReleaseDisplay();
  DestroyMainWindow();
  if (video.host.windowRebuilding != nullptr) video.host.windowRebuilding();
  return CreateDisplay();
}

}  // namespace

bool InitVideo() {
  InstallBlitters();
  SetBlendMode(BLEND_ONE, BLEND_ZERO);
  if (!CheckDirectX5()) {
    LogPrintf("<= [FATAL] DirectX5+ not detected\n");
    platform::Display* display = CurrentVideo().host.display;
    const std::string reason = display != nullptr ? display->UnavailableReason() : std::string();
    if (!reason.empty()) LogPrintf("   %s\n", reason.c_str());
    return false;
  }
  LogPrintf("> [OK] DirectX5+ is installed.\n");
  if (!LoadDirectDraw()) return false;
  return CreateDisplay();
}

bool ReInitVideo() {
  VideoState& video = CurrentVideo();
  if (video.display == nullptr) {
    // Video never started (or was shut down): there is nothing to rebuild on.
    return false;
  }
  ModuleSettings& s = VideoSettings();
  RestoreDisplayMode();
  ReleaseDisplay();
  DestroyMainWindow();
  LogPrintf("=> ReInitVideo %dx%dx%d %d\n", s.width, s.height, s.bitsPerPixel, s.windowed != 0 ? 1 : 0);
  if (video.host.windowRebuilding != nullptr) video.host.windowRebuilding();
  const bool ok = CreateDisplay();
  if (!ok && video.hasGoodMode) {
    // A mode the display refuses must not leave the player without a picture (and without the console that
    // could switch back): the mode that worked before comes back, and the module still hears of the failure.
    const VideoState::Mode good = video.lastGoodMode;
    LogPrintf("<= [FAIL] ReInitVideo %dx%dx%d %d failed: back to %dx%dx%d %d\n", s.width, s.height, s.bitsPerPixel,
              s.windowed != 0 ? 1 : 0, good.width, good.height, good.bitsPerPixel, good.windowed != 0 ? 1 : 0);
    s.width = good.width;
    s.height = good.height;
    s.bitsPerPixel = good.bitsPerPixel;
    s.windowed = good.windowed;
    if (!RebuildDisplay()) LogPrintf("<= [FAIL] ReInitVideo: the earlier mode failed too\n");
  }
  if (video.host.setKey != nullptr) {
    video.host.setKey(KEY_MOUSE_LEFT, 0);
    video.host.setKey(KEY_MOUSE_RIGHT, 0);
    video.host.setKey(KEY_MOUSE_MIDDLE, 0);
  }
  return ok;
}

void ShutdownVideo() {
  RestoreDisplayMode();
  ReleaseDisplay();
  FreeDirectDraw();
  DestroyMainWindow();
}

// Also asked while no state is linked (before the run links video, after it unlinks): none yet.
platform::WindowHandle MainWindow() { return g_linked != nullptr ? g_linked->window : nullptr; }
const platform::ScreenRect& PresentRect() {
  static const platform::ScreenRect none{};
  return g_linked != nullptr ? g_linked->presentRect : none;
}
Bitmap* FrameBuffer() { return g_linked != nullptr ? g_linked->frameBuffer : nullptr; }

}  // namespace kbz
