// The headless main window and its message queue.
#include "platform/headless/headless_window.h"

#include <cstdio>

#include "platform/win32_codes.h"

namespace kbz::platform {

using namespace win32;

WindowHandle HeadlessWindow::CreateMainWindow(const WindowDesc& desc) {
  if (window_) DestroyMainWindow(window_.get());
  window_ = std::make_unique<Handle>();
  desc_ = desc;
  WindowHandle h = window_.get();
  SendMessage(h, WM_CREATE, 0, 0);
  SendMessage(h, WM_SIZE, SIZE_RESTORED,
              MakeLParam(static_cast<uint16_t>(desc.width), static_cast<uint16_t>(desc.height)));
  const ScreenRect r = ClientRectOnScreen(h);
  SendMessage(h, WM_MOVE, 0, MakeLParam(static_cast<uint16_t>(r.left), static_cast<uint16_t>(r.top)));
  active_ = h;
  SendMessage(h, WM_ACTIVATE, WA_ACTIVE, 0);
  return h;
}

void HeadlessWindow::DestroyMainWindow(WindowHandle window) {
  if (!window_ || window != window_.get()) return;
  if (active_ == window) {
    SendMessage(window, WM_ACTIVATE, WA_INACTIVE, 0);
    active_ = nullptr;
  }
  SendMessage(window, WM_DESTROY, 0, 0);
  // Messages still queued for the old window are dropped with it.
  std::deque<Message> kept;
  for (const Message& m : queue_)
    if (m.window != window) kept.push_back(m);
  queue_.swap(kept);
  window_.reset();
  iconBig_ = nullptr;
  iconSmall_ = nullptr;
}

void HeadlessWindow::Post(uint32_t id, uintptr_t wParam, intptr_t lParam) {
  if (!window_) return;
  queue_.push_back(Message{window_.get(), id, wParam, lParam});
}

bool HeadlessWindow::PeekMessage() { return quitPosted_ || !queue_.empty(); }

bool HeadlessWindow::GetMessage(Message* message) {
  // The quit message is delivered once nothing else waits, as the window system does.
  if (!queue_.empty()) {
    *message = queue_.front();
    queue_.pop_front();
    return true;
  }
  if (quitPosted_) {
    quitPosted_ = false;
    *message = Message{nullptr, WM_QUIT, static_cast<uintptr_t>(quitCode_), 0};
    return false;
  }
  *message = Message{};
  return true;
}

intptr_t HeadlessWindow::DispatchMessage(const Message& message) {
  if (message.window == nullptr) return 0;
  return SendMessage(message.window, message.id, message.wParam, message.lParam);
}

intptr_t HeadlessWindow::SendMessage(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) {
  if (!window_ || window != window_.get() || desc_.proc == nullptr) return 0;
  return desc_.proc(window, id, wParam, lParam);
}

intptr_t HeadlessWindow::DefWindowProc(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) {
  if (id == WM_SETICON) {
    const IconImage*& slot = wParam == ICON_BIG ? iconBig_ : iconSmall_;
    const IconImage* previous = slot;
    slot = reinterpret_cast<const IconImage*>(lParam);
    return reinterpret_cast<intptr_t>(previous);
  }
  if (id == WM_CLOSE) {
    DestroyMainWindow(window);
  } else if (id == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
    Post(WM_CLOSE, 0, 0);
  }
  return 0;
}

void HeadlessWindow::PostQuitMessage(int exitCode) {
  quitPosted_ = true;
  quitCode_ = exitCode;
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
  Post(WM_MOUSEMOVE, 0, MakeLParam(static_cast<uint16_t>(x - r.left), static_cast<uint16_t>(y - r.top)));
}

void HeadlessWindow::MessageBox(const char* text, const char* caption) {
  std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
}

void HeadlessWindow::Deliver(const ScriptEvent& ev) {
  if (!window_) return;
  const intptr_t xy = MakeLParam(static_cast<uint16_t>(ev.x), static_cast<uint16_t>(ev.y));
  static const uint32_t kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static const uint32_t kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  const int button = static_cast<int>(ev.button);
  switch (ev.kind) {
    case ScriptEventKind::KeyDown:
      Post(WM_KEYDOWN, static_cast<uintptr_t>(ev.code), 1);
      break;
    case ScriptEventKind::KeyUp:
      Post(WM_KEYUP, static_cast<uintptr_t>(ev.code), static_cast<intptr_t>(0xC0000001u));
      break;
    case ScriptEventKind::Char:
      Post(WM_CHAR, static_cast<uintptr_t>(ev.code), 1);
      break;
    case ScriptEventKind::MouseMove:
      Post(WM_MOUSEMOVE, 0, xy);
      break;
    case ScriptEventKind::MouseDown:
      Post(kDown[button], 0, xy);
      break;
    case ScriptEventKind::MouseUp:
      Post(kUp[button], 0, xy);
      break;
    case ScriptEventKind::Activate:
      active_ = window_.get();
      Post(WM_ACTIVATE, WA_ACTIVE, 0);
      break;
    case ScriptEventKind::Deactivate:
      active_ = nullptr;
      Post(WM_ACTIVATE, WA_INACTIVE, 0);
      break;
    case ScriptEventKind::Minimize:
      Post(WM_SIZE, SIZE_MINIMIZED, 0);
      break;
    case ScriptEventKind::Restore:
      Post(WM_SIZE, SIZE_RESTORED, MakeLParam(static_cast<uint16_t>(desc_.width), static_cast<uint16_t>(desc_.height)));
      break;
    case ScriptEventKind::Close:
      Post(WM_CLOSE, 0, 0);
      break;
    case ScriptEventKind::Step:
      break;  // the clock's business, not the window's
  }
}

}  // namespace kbz::platform
