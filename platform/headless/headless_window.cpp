// The headless main window and its message queue.
#include "platform/headless/headless_window.h"

#include <cstdio>

#include "platform/codes.h"

namespace kbz::platform {

WindowHandle HeadlessWindow::CreateMainWindow(const WindowDesc& desc) {
  if (window_) DestroyMainWindow(window_.get());
  window_ = std::make_unique<Handle>();
  desc_ = desc;
  WindowHandle h = window_.get();
  Send(h, Msg::Create, 0, 0);
  Send(h, Msg::Size, SizeKind::Restored,
       MakeLParam(static_cast<uint16_t>(desc.width), static_cast<uint16_t>(desc.height)));
  const ScreenRect r = ClientRectOnScreen(h);
  Send(h, Msg::Move, 0, MakeLParam(static_cast<uint16_t>(r.left), static_cast<uint16_t>(r.top)));
  active_ = h;
  Send(h, Msg::Activate, Activation::Active, 0);
  return h;
}

void HeadlessWindow::DestroyMainWindow(WindowHandle window) {
  if (!window_ || window != window_.get()) return;
  if (active_ == window) {
    Send(window, Msg::Activate, Activation::Inactive, 0);
    active_ = nullptr;
  }
  Send(window, Msg::Destroy, 0, 0);
  // Messages still queued for the old window are dropped with it.
  DropMessagesOf(window);
  window_.reset();
  iconBig_ = nullptr;
  iconSmall_ = nullptr;
}

intptr_t HeadlessWindow::SetIcon(bool big, const IconImage* icon) {
  const IconImage*& slot = big ? iconBig_ : iconSmall_;
  const IconImage* previous = slot;
  slot = icon;
  return reinterpret_cast<intptr_t>(previous);
}

WindowHandle HeadlessWindow::ActiveWindow() { return active_; }

ScreenRect HeadlessWindow::ClientRectOnScreen(WindowHandle window) {
  if (!window_ || window != window_.get()) return {};
  if (!desc_.windowed) return {0, 0, screenWidth_, screenHeight_};
  const int32_t left = (screenWidth_ - desc_.width) / 2;
  const int32_t top = (screenHeight_ - desc_.height) / 2;
  return {left, top, left + desc_.width, top + desc_.height};
}

void HeadlessWindow::SetScreenSize(int32_t width, int32_t height) {
  screenWidth_ = width;
  screenHeight_ = height;
}

void HeadlessWindow::SetCursorPos(int32_t x, int32_t y) {
  cursorX_ = x;
  cursorY_ = y;
  // As the window system does, a cursor placed over the client area produces a mouse-move message with
  // the position it really reached.
  if (!window_) return;
  const ScreenRect r = ClientRectOnScreen(window_.get());
  if (x < r.left || y < r.top || x >= r.right || y >= r.bottom) return;
  Post(Msg::MouseMove, 0, MakeLParam(static_cast<uint16_t>(x - r.left), static_cast<uint16_t>(y - r.top)));
}

void HeadlessWindow::ShowMessageBox(const char* text, const char* caption) {
  std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
}

void HeadlessWindow::Deliver(const ScriptEvent& ev) {
  if (!window_) return;
  const intptr_t xy = MakeLParam(static_cast<uint16_t>(ev.x), static_cast<uint16_t>(ev.y));
  static const uint32_t kDown[] = {Msg::LeftButtonDown, Msg::RightButtonDown, Msg::MiddleButtonDown};
  static const uint32_t kUp[] = {Msg::LeftButtonUp, Msg::RightButtonUp, Msg::MiddleButtonUp};
  const int button = static_cast<int>(ev.button);
  switch (ev.kind) {
    case ScriptEventKind::KeyDown:
      Post(Msg::KeyDown, static_cast<uintptr_t>(ev.code), 1);
      break;
    case ScriptEventKind::KeyUp:
      Post(Msg::KeyUp, static_cast<uintptr_t>(ev.code), static_cast<intptr_t>(0xC0000001u));
      break;
    case ScriptEventKind::Char:
      Post(Msg::Char, static_cast<uintptr_t>(ev.code), 1);
      break;
    case ScriptEventKind::MouseMove:
      Post(Msg::MouseMove, 0, xy);
      break;
    case ScriptEventKind::MouseDown:
      Post(kDown[button], 0, xy);
      break;
    case ScriptEventKind::MouseUp:
      Post(kUp[button], 0, xy);
      break;
    case ScriptEventKind::Activate:
      active_ = window_.get();
      Post(Msg::Activate, Activation::Active, 0);
      break;
    case ScriptEventKind::Deactivate:
      active_ = nullptr;
      Post(Msg::Activate, Activation::Inactive, 0);
      break;
    case ScriptEventKind::Minimize:
      Post(Msg::Size, SizeKind::Minimized, 0);
      break;
    case ScriptEventKind::Restore:
      Post(Msg::Size, SizeKind::Restored,
           MakeLParam(static_cast<uint16_t>(desc_.width), static_cast<uint16_t>(desc_.height)));
      break;
    case ScriptEventKind::Close:
      Post(Msg::Close, 0, 0);
      break;
    case ScriptEventKind::Step:
      break;  // the clock's business, not the window's
  }
}

}  // namespace kbz::platform
