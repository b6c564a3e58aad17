// The headless main window and its message queue.
#include "platform/headless/headless_window.h"

#include <cstdio>

#include "platform/codes.h"

namespace kbz::platform {

// Only one main window exists at a time: a second create first destroys the old one. The new
// window then gets Create, Size (Restored, with the requested client size), Move (the client
// area's screen origin) and Activate, in that order. These go through Send, unlike the input
// messages, which go through Post.
WindowHandle HeadlessWindow::CreateMainWindow(const WindowDesc& desc) {
  if (window_) DestroyMainWindow(window_.get());
  window_ = std::make_unique<Handle>();
  desc_ = desc;
  WindowHandle h = window_.get();
  Send(h, Msg::Create, 0, 0);
  Send(h, Msg::Size, SizeKind::Restored,
       MakeLParam(static_cast<uint16_t>(desc.width), static_cast<uint16_t>(desc.height)));
  // This runs after desc_ is stored because ClientRectOnScreen reads it. For example, an 800x600
  // windowed client on the default 1920x1080 screen gives left (1920-800)/2 = 560 and top
  // (1080-600)/2 = 240.
  const ScreenRect r = ClientRectOnScreen(h);
  Send(h, Msg::Move, 0, MakeLParam(static_cast<uint16_t>(r.left), static_cast<uint16_t>(r.top)));
  // active_ is set before Activate is sent, so a handler that calls ActiveWindow during that
  // message already sees the new window.
  active_ = h;
  Send(h, Msg::Activate, Activation::Active, 0);
  return h;
}

// A handle other than the current window is ignored, so destroying the same handle twice does
// nothing. Inactive is sent before Destroy, and the handle is released only after both, so
// handlers still see a live window.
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

// The slot keeps only the pointer, so the image must outlive its use as the icon. The previous
// pointer comes back as an integer, or 0 when none was set.
intptr_t HeadlessWindow::SetIcon(bool big, const IconImage* icon) {
  const IconImage*& slot = big ? iconBig_ : iconSmall_;
  const IconImage* previous = slot;
  slot = icon;
  return reinterpret_cast<intptr_t>(previous);
}

WindowHandle HeadlessWindow::ActiveWindow() { return active_; }

// Windowed clients are centred, and a client larger than the screen gets a negative origin: 2560
// wide on 1920 gives left -320. Any other handle gets an empty rectangle.
ScreenRect HeadlessWindow::ClientRectOnScreen(WindowHandle window) {
  if (!window_ || window != window_.get()) return {};
  if (!desc_.windowed) return {0, 0, screenWidth_, screenHeight_};
  const int32_t left = (screenWidth_ - desc_.width) / 2;
  const int32_t top = (screenHeight_ - desc_.height) / 2;
  return {left, top, left + desc_.width, top + desc_.height};
}

// This only stores the size; no Size or Move message is sent to the window.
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
  // Right and bottom are exclusive. Inside the client area, the position becomes client-relative:
  // a cursor at (600,300) with the origin at (560,240) posts 40,60.
  if (x < r.left || y < r.top || x >= r.right || y >= r.bottom) return;
  Post(Msg::MouseMove, 0, MakeLParam(static_cast<uint16_t>(x - r.left), static_cast<uint16_t>(y - r.top)));
}

void HeadlessWindow::ShowMessageBox(const char* text, const char* caption) {
  std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
}

namespace {
// A wheel message's wParam: the movement in the high word.
uintptr_t WheelParam(int32_t delta) {
  // The delta is truncated to 16 signed bits and placed in the high word, and the low word stays
  // zero. For example, -120 gives 0xFF88 in the high word.
  return static_cast<uintptr_t>(static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16);
}
}  // namespace

// Events that arrive while no window exists are dropped. Wheel events carry lParam 0, since they
// have no position.
void HeadlessWindow::Deliver(const ScriptEvent& ev) {
  if (!window_) return;
  const bool positioned = ev.kind != ScriptEventKind::Wheel;
  const intptr_t xy = positioned ? MakeLParam(static_cast<uint16_t>(ev.x), static_cast<uint16_t>(ev.y)) : 0;
  static const uint32_t kDown[] = {Msg::LeftButtonDown, Msg::RightButtonDown, Msg::MiddleButtonDown};
  static const uint32_t kUp[] = {Msg::LeftButtonUp, Msg::RightButtonUp, Msg::MiddleButtonUp};
  // kDown and kUp are indexed by the button's enum value, so their order must follow that enum.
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
      // active_ changes when the event is delivered, not when the posted Activate is handled.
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
    case ScriptEventKind::Wheel:
      // As the window system sends them: one message per wheel that moved (a still wheel: the vertical one).
      if (ev.y != 0 || ev.x == 0) Post(Msg::MouseWheel, WheelParam(ev.y), xy);
      if (ev.x != 0) Post(Msg::MouseHorizontalWheel, WheelParam(ev.x), xy);
      break;
    case ScriptEventKind::PadConnect:
      // The name is stored before the message is posted, so the handler's Name(slot) already
      // returns it. For an out-of-range slot, SetName ignores the name but the message is still
      // posted.
      pads_.SetName(ev.slot, ev.name);
      Post(Msg::PadConnected, static_cast<uintptr_t>(ev.slot), 0);
      break;
    case ScriptEventKind::PadDisconnect:
      Post(Msg::PadDisconnected, static_cast<uintptr_t>(ev.slot), 0);
      break;
    case ScriptEventKind::PadDown:
    case ScriptEventKind::PadUp:
      Post(ev.kind == ScriptEventKind::PadDown ? Msg::PadButtonDown : Msg::PadButtonUp, static_cast<uintptr_t>(ev.slot),
           ev.control);
      break;
    case ScriptEventKind::PadAxis:
      Post(Msg::PadAxis, static_cast<uintptr_t>(ev.slot),
           MakeLParam(static_cast<uint16_t>(ev.control), static_cast<uint16_t>(static_cast<int16_t>(ev.value))));
      break;
    case ScriptEventKind::Step:
      break;  // the clock's business, not the window's
  }
}

}  // namespace kbz::platform
