// The display and presentation (placeholder until the display layer lands): opens the main window only.
#include "host/log.h"
#include "host/host_state.h"
#include "host/window_proc.h"
#include "platform/backend.h"
#include "platform/window.h"
#include "video/video.h"

namespace kbz {

namespace {
platform::WindowHandle g_window = nullptr;
platform::ScreenRect g_presentRect;
}  // namespace

bool InitVideo() {
  const ModuleSettings& s = Settings();
  platform::WindowDesc desc;
  desc.title = g_host.module != nullptr ? g_host.module->name : "";
  desc.width = s.width;
  desc.height = s.height;
  desc.windowed = s.windowed != 0;
  desc.proc = WindowProc;
  g_window = platform::Current().window().CreateMainWindow(desc);
  if (g_window == nullptr) {
    LogPrintf("<= [FAIL] CreateWindowEx failed.\n");
    return false;
  }
  // Must follow the assignment of g_window: UpdatePresentRect leaves the rectangle unchanged while
  // no window exists.
  UpdatePresentRect();
  return true;
}

// Rebuilds nothing and still reports success.
bool ReInitVideo() { return true; }

void ShutdownVideo() {
  // Clearing the handle afterwards makes a second call do nothing and makes MainWindow return
  // null.
  if (g_window != nullptr) platform::Current().window().DestroyMainWindow(g_window);
  g_window = nullptr;
}

void PresentFrame() {}

void UpdatePresentRect() {
  // The window's client area on screen; before InitVideo succeeds, PresentRect returns the
  // rectangle's default value.
  if (g_window != nullptr) g_presentRect = platform::Current().window().ClientRectOnScreen(g_window);
}

bool PrepareBitmap(Bitmap* bitmap) {
  // Clears only the reserved field; the pixels keep their byte order and alphaIsBinary is left as
  // it was.
  if (bitmap != nullptr) bitmap->reserved = 0;
  return true;
}

platform::WindowHandle MainWindow() { return g_window; }
const platform::ScreenRect& PresentRect() { return g_presentRect; }
// No frame buffer is made here, so callers always get null.
Bitmap* FrameBuffer() { return nullptr; }

}  // namespace kbz
