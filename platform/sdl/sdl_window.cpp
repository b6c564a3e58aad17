// The SDL2 main window, its event pump and the window-system behaviour the core relies on.
#include "platform/sdl/sdl_window.h"

#include <cstdint>

#include "platform/codes.h"
#include "platform/sdl/display_geometry.h"
#include "platform/sdl/sdl_pads.h"

namespace kbz::platform {

SdlWindow::~SdlWindow() {
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

WindowHandle SdlWindow::CreateMainWindow(const WindowDesc& desc) {
  if (window_ != nullptr) DestroyMainWindow(window_);
  desc_ = desc;
  const int width = desc.width > 0 ? desc.width : 1;
  const int height = desc.height > 0 ? desc.height : 1;
  // A window can be resized (its picture is scaled to the client area); full screen has no frame.
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  flags |= desc.windowed ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_BORDERLESS;
  if (!desc.windowed && desc.coverDesktop) {
    // Full screen in the desktop's own mode: the window is made over the whole first display (also where no
    // window manager carries out the full-screen request) and the picture is scaled into it.
    SDL_Rect screen{0, 0, width, height};
    if (SDL_GetDisplayBounds(0, &screen) != 0 || screen.w <= 0 || screen.h <= 0) screen = SDL_Rect{0, 0, width, height};
    window_ =
        SDL_CreateWindow(desc.title, screen.x, screen.y, screen.w, screen.h, flags | SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (window_ == nullptr) return nullptr;
    return ShowMainWindow(desc);
  }
  window_ = SDL_CreateWindow(desc.title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
  if (window_ == nullptr) return nullptr;

  // On a high-DPI screen a point covers several pixels: size the window so that its client area has the
  // frame's size in pixels.
  int points = 0, pointsHigh = 0, pixels = 0, pixelsHigh = 0;
  SDL_GetWindowSize(window_, &points, &pointsHigh);
  SDL_GetWindowSizeInPixels(window_, &pixels, &pixelsHigh);
  if (pixels != width || pixelsHigh != height) {
    SDL_SetWindowSize(window_, PointsForPixels(width, points, pixels), PointsForPixels(height, pointsHigh, pixelsHigh));
    SDL_GetWindowSize(window_, &points, &pointsHigh);
  }

  int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0) display = 0;
  SDL_Rect screen{0, 0, 0, 0};
  SDL_GetDisplayBounds(display, &screen);
  if (desc.windowed) {
    // Centre the outer window (client area plus frame) on the screen; a window taller than the screen keeps
    // its caption half a caption higher still. SDL places the client area, so the frame is added back.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    const WindowPosition outer =
        CentreOuterWindow(screen.w, screen.h, points + left + right, pointsHigh + top + bottom, top);
    SDL_SetWindowPosition(window_, screen.x + outer.x + left, screen.y + outer.y + top);
  } else {
    SDL_SetWindowPosition(window_, screen.x, screen.y);
  }

  return ShowMainWindow(desc);
}

WindowHandle SdlWindow::ShowMainWindow(const WindowDesc& desc) {
  Send(window_, Msg::Create, 0, 0);
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  focused_ = true;
  Send(window_, Msg::Size, SizeKind::Restored,
       MakeLParam(static_cast<uint16_t>(desc.width), static_cast<uint16_t>(desc.height)));
  Send(window_, Msg::Activate, Activation::Active, 0);
  return window_;
}

void SdlWindow::DestroyMainWindow(WindowHandle window) {
  if (window_ == nullptr || window != window_) return;
  if (focused_) {
    Send(window_, Msg::Activate, Activation::Inactive, 0);
    focused_ = false;
  }
  Send(window_, Msg::Destroy, 0, 0);
  DropMessagesOf(window);
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  // Events of the destroyed window that SDL still holds are dropped with it.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_WINDOWEVENT, SDL_WINDOWEVENT);
}

void SdlWindow::TranslateWindowEvent(const SDL_WindowEvent& e) {
  if (window_ == nullptr || e.windowID != SDL_GetWindowID(window_)) return;
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      Post(Msg::Close, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      focused_ = true;
      Post(Msg::Activate, Activation::Active, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      focused_ = false;
      Post(Msg::Activate, Activation::Inactive, 0);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      Post(Msg::Size, SizeKind::Minimized, 0);
      break;
    case SDL_WINDOWEVENT_HIDDEN:
      Post(Msg::Size, SizeKind::MaxHide, 0);
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      int w = 0, h = 0;
      SDL_GetWindowSizeInPixels(window_, &w, &h);
      Post(Msg::Size, SizeKind::Restored, MakeLParam(static_cast<uint16_t>(w), static_cast<uint16_t>(h)));
      break;
    }
    case SDL_WINDOWEVENT_MOVED:
      Post(Msg::Move, 0, MakeLParam(static_cast<uint16_t>(e.data1), static_cast<uint16_t>(e.data2)));
      break;
    default:
      break;
  }
}

void SdlWindow::GatherInput() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) {
      Post(Msg::Close, 0, 0);
    } else if (event.type == SDL_WINDOWEVENT) {
      TranslateWindowEvent(event.window);
    } else if (!TranslateInputEvent(event, *this) && pads_ != nullptr) {
      pads_->Translate(event);
    }
  }
}

intptr_t SdlWindow::SetIcon(bool big, const IconImage* icon) {
  // SDL keeps one icon per window; the big one is it.
  if (big && window_ != nullptr && icon != nullptr && icon->pixels != nullptr && icon->width > 0 && icon->height > 0) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(icon->pixels), icon->width, icon->height, 32, icon->width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface != nullptr) {
      SDL_SetWindowIcon(window_, surface);
      SDL_FreeSurface(surface);
    }
  }
  return 0;
}

void SdlWindow::SystemCommand(uintptr_t command) {
  if (window_ == nullptr) return;
  if (command == SysCommand::Minimize)
    SDL_MinimizeWindow(window_);
  else if (command == SysCommand::Maximize)
    SDL_MaximizeWindow(window_);
}

WindowHandle SdlWindow::ActiveWindow() { return (window_ != nullptr && focused_) ? window_ : nullptr; }

ScreenRect SdlWindow::ClientRectOnScreen(WindowHandle window) {
  if (window_ == nullptr || window != window_) return {};
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  return {x, y, x + w, y + h};
}

int32_t SdlWindow::ScreenWidth() {
  SDL_DisplayMode mode;
  const int index = window_ != nullptr ? SDL_GetWindowDisplayIndex(window_) : 0;
  if (SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &mode) != 0) return 0;
  return mode.w;
}

int32_t SdlWindow::ScreenHeight() {
  SDL_DisplayMode mode;
  const int index = window_ != nullptr ? SDL_GetWindowDisplayIndex(window_) : 0;
  if (SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &mode) != 0) return 0;
  return mode.h;
}

int32_t SdlWindow::DesktopDepth() {
  SDL_DisplayMode mode;
  const int index = window_ != nullptr ? SDL_GetWindowDisplayIndex(window_) : 0;
  if (SDL_GetDesktopDisplayMode(index < 0 ? 0 : index, &mode) != 0) return 32;
  // By storage: a 24-bit colour in 32-bit words is a 32-bit desktop.
  const int32_t depth = DepthFromBytesPerPixel(SDL_BYTESPERPIXEL(mode.format));
  return depth != 0 ? depth : 32;
}

void SdlWindow::SetCursorPos(int32_t x, int32_t y) {
  if (window_ == nullptr) return;
  // The client rectangle's corner is the window's position; its size is in pixels, while SDL places the
  // mouse in window points: scale the offset down on high-DPI screens.
  int wx = 0, wy = 0, points = 0, pointsHigh = 0, pixels = 0, pixelsHigh = 0;
  SDL_GetWindowPosition(window_, &wx, &wy);
  SDL_GetWindowSize(window_, &points, &pointsHigh);
  SDL_GetWindowSizeInPixels(window_, &pixels, &pixelsHigh);
  const int64_t dx = static_cast<int64_t>(x) - wx;
  const int64_t dy = static_cast<int64_t>(y) - wy;
  const int64_t px = pixels > 0 ? dx * points / pixels : dx;
  const int64_t py = pixelsHigh > 0 ? dy * pointsHigh / pixelsHigh : dy;
  auto clampInt = [](int64_t v) {
    return static_cast<int>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
  };
  SDL_WarpMouseInWindow(window_, clampInt(px), clampInt(py));
}

void SdlWindow::ShowMessageBox(const char* text, const char* caption) {
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, window_) != 0)
    SDL_Log("[%s] %s", caption ? caption : "", text ? text : "");
}

}  // namespace kbz::platform
