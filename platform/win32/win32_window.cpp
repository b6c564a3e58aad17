// The Windows main window, its class, its procedure and the message pump.
#include "platform/win32/win32_window.h"

#include <cstring>
#include <vector>

#include "platform/codes.h"

namespace kbz::platform {

namespace {

constexpr char kClassName[] = "KebzoWindowClass";
// An overlapped window without a maximise box; full screen: a pop-up.
constexpr DWORD kWindowedStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
constexpr DWORD kFullScreenStyle = WS_POPUP;
constexpr int32_t kMaxIconSide = 256;

constexpr uintptr_t kConsoleKey = 220;     // VK_OEM_5
constexpr uintptr_t kSwappedKey = 0xC0;    // VK_OEM_3
constexpr uint32_t kScanLeftOfOne = 0x29;  // set 1 scan code of the key left of 1 (on every layout)

}  // namespace

uintptr_t PositionalKeyCode(uint32_t message, uintptr_t virtualKey, intptr_t lParam) {
  if (message != WM_KEYDOWN && message != WM_KEYUP && message != WM_SYSKEYDOWN && message != WM_SYSKEYUP)
    return virtualKey;
  const uint32_t scan = static_cast<uint32_t>(lParam >> 16) & 0xFF;
  const bool extended = ((lParam >> 24) & 1) != 0;
  if (scan == 0 || extended) return virtualKey;
  if (scan == kScanLeftOfOne) return kConsoleKey;
  if (virtualKey == kConsoleKey) return kSwappedKey;
  return virtualKey;
}

Win32Window::Win32Window() : instance_(GetModuleHandleA(nullptr)) {}

Win32Window::~Win32Window() {
  if (hwnd_ != nullptr) {
    // The core's procedure is not called any more: the host has gone.
    desc_.proc = nullptr;
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
  for (auto& [image, icon] : icons_) DestroyIcon(icon);
}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self == nullptr && message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    self = static_cast<Win32Window*>(create->lpCreateParams);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  if (self == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
  return self->Procedure(hwnd, message, wParam, lParam);
}

LRESULT Win32Window::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages arrive before CreateWindowEx returns (Msg::Create among them): the handle is known from the
  // first one on.
  if (hwnd_ == nullptr && message == WM_NCCREATE) hwnd_ = hwnd;
  if (hwnd != hwnd_ || desc_.proc == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
  const intptr_t result = desc_.proc(hwnd, message, PositionalKeyCode(message, wParam, lParam), lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    hwnd_ = nullptr;
  }
  return result;
}

WindowHandle Win32Window::CreateMainWindow(const WindowDesc& desc) {
  if (hwnd_ != nullptr) DestroyMainWindow(hwnd_);
  desc_ = desc;

  // Registered once per process; a second registration is refused and the first class serves.
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &Win32Window::WindowProcedure;
  wc.hInstance = instance_;
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // the standard arrow
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  wc.lpszClassName = kClassName;
  RegisterClassExA(&wc);

  const int32_t width = desc.width > 0 ? desc.width : 1;
  const int32_t height = desc.height > 0 ? desc.height : 1;
  const bool popup = !desc.windowed;
  const DWORD style = popup ? kFullScreenStyle : kWindowedStyle;
  int outerWidth = width + 2 * GetSystemMetrics(SM_CXFRAME);
  int outerHeight =
      height + 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU);
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  if (popup) {
    // Full screen: the pop-up covers the screen (the desktop's, or the mode's once it is set).
    x = 0;
    y = 0;
    outerWidth = desc.coverDesktop ? GetSystemMetrics(SM_CXSCREEN) : width;
    outerHeight = desc.coverDesktop ? GetSystemMetrics(SM_CYSCREEN) : height;
  }
  HWND hwnd = CreateWindowExA(0, kClassName, desc.title != nullptr ? desc.title : "", style, x, y, outerWidth,
                              outerHeight, nullptr, nullptr, instance_, this);
  if (hwnd == nullptr) {
    hwnd_ = nullptr;
    return nullptr;
  }
  hwnd_ = hwnd;

  if (!popup) {
    // Centre the outer rectangle of a client area of width x height; a window taller than the screen keeps
    // its caption half a caption higher still.
    RECT outer{0, 0, width, height};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    const int32_t w = outer.right - outer.left;
    const int32_t h = outer.bottom - outer.top;
    const int32_t left = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    int32_t top = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    if (top < 0) top -= GetSystemMetrics(SM_CYCAPTION) / 2;
    MoveWindow(hwnd, left, top, w, h, FALSE);
  }
  SetForegroundWindow(hwnd);
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  SetForegroundWindow(hwnd);
  return hwnd_;
}

void Win32Window::DestroyMainWindow(WindowHandle window) {
  if (window == nullptr || window != hwnd_) return;
  DestroyWindow(static_cast<HWND>(window));  // Msg::Destroy reaches the core's procedure on the way
  hwnd_ = nullptr;
  takenValid_ = false;
}

bool Win32Window::HasMessage() {
  MSG msg;
  return PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) != 0;
}

bool Win32Window::TakeMessage(Message* message) {
  MSG msg;
  takenValid_ = false;
  if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) == 0) {
    *message = Message{};
    return true;
  }
  // The recording (and any replay) sees the code the core sees.
  const uintptr_t wParam = msg.message == WM_QUIT
                               ? static_cast<uintptr_t>(msg.wParam)
                               : PositionalKeyCode(msg.message, static_cast<uintptr_t>(msg.wParam), msg.lParam);
  *message = Message{msg.hwnd, msg.message, wParam, static_cast<intptr_t>(msg.lParam)};
  if (msg.message == WM_QUIT) return false;
  taken_ = msg;
  takenValid_ = true;
  return true;
}

intptr_t Win32Window::Dispatch(const Message& message) {
  // The message just taken goes through the system (so that key presses also give their characters);
  // any other message (a replayed one) is sent to its window directly.
  // (The system's message keeps its own key code: the character it translates to is the layout's.)
  if (takenValid_ && taken_.hwnd == message.window && taken_.message == message.id &&
      PositionalKeyCode(taken_.message, static_cast<uintptr_t>(taken_.wParam), taken_.lParam) == message.wParam &&
      static_cast<intptr_t>(taken_.lParam) == message.lParam) {
    takenValid_ = false;
    TranslateMessage(&taken_);
    return DispatchMessageA(&taken_);
  }
  if (message.window == nullptr || message.window != hwnd_) return 0;
  return SendMessageA(static_cast<HWND>(message.window), message.id, message.wParam, message.lParam);
}

intptr_t Win32Window::Send(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) {
  if (window == nullptr) return 0;
  if (id == Msg::SetIcon) {
    // The core's icon is an image; the default handling turns it into an icon handle.
    const IconImage* previous = sendingIcon_;
    sendingIcon_ = reinterpret_cast<const IconImage*>(lParam);
    const LRESULT result = SendMessageA(static_cast<HWND>(window), id, wParam, lParam);
    sendingIcon_ = previous;
    return result;
  }
  return SendMessageA(static_cast<HWND>(window), id, wParam, lParam);
}

intptr_t Win32Window::DefaultProc(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) {
  if (id == Msg::SetIcon && lParam != 0 && reinterpret_cast<const IconImage*>(lParam) == sendingIcon_) {
    HICON icon = IconFor(*sendingIcon_);
    return DefWindowProcA(static_cast<HWND>(window), id, wParam, reinterpret_cast<LPARAM>(icon));
  }
  return DefWindowProcA(static_cast<HWND>(window), id, wParam, lParam);
}

void Win32Window::PostQuit(int exitCode) { PostQuitMessage(exitCode); }

WindowHandle Win32Window::ActiveWindow() { return GetActiveWindow(); }

ScreenRect Win32Window::ClientRectOnScreen(WindowHandle window) {
  if (window == nullptr) return {};
  RECT r{};
  if (!GetClientRect(static_cast<HWND>(window), &r)) return {};
  POINT corner{0, 0};
  ClientToScreen(static_cast<HWND>(window), &corner);
  return {corner.x, corner.y, corner.x + (r.right - r.left), corner.y + (r.bottom - r.top)};
}

int32_t Win32Window::ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int32_t Win32Window::ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

int32_t Win32Window::DesktopDepth() {
  HDC dc = GetDC(nullptr);
  if (dc == nullptr) return 32;
  const int32_t depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  ReleaseDC(nullptr, dc);
  return depth;
}

void Win32Window::SetCursorPos(int32_t x, int32_t y) { ::SetCursorPos(x, y); }

void Win32Window::ShowMessageBox(const char* text, const char* caption) {
  MessageBoxA(hwnd_, text != nullptr ? text : "", caption != nullptr ? caption : "", MB_OK | MB_ICONERROR);
}

HICON Win32Window::IconFor(const IconImage& image) {
  const auto found = icons_.find(&image);
  if (found != icons_.end()) return found->second;
  if (image.pixels == nullptr || image.width <= 0 || image.height <= 0 || image.width > kMaxIconSide ||
      image.height > kMaxIconSide)
    return nullptr;

  // The colour: a top-down 32-bit section with the image's alpha; the mask: all opaque (the alpha decides).
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = image.width;
  header.bV5Height = -image.height;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC dc = GetDC(nullptr);
  HBITMAP color = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, dc);
  if (color == nullptr || bits == nullptr) {
    if (color != nullptr) DeleteObject(color);
    return nullptr;
  }
  std::memcpy(bits, image.pixels, static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
  const size_t maskRow = static_cast<size_t>((image.width + 15) / 16 * 2);
  std::vector<uint8_t> maskBits(maskRow * static_cast<size_t>(image.height), 0);
  HBITMAP mask = CreateBitmap(image.width, image.height, 1, 1, maskBits.data());
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = color;
  info.hbmMask = mask;
  HICON icon = mask != nullptr ? CreateIconIndirect(&info) : nullptr;
  DeleteObject(color);
  if (mask != nullptr) DeleteObject(mask);
  if (icon != nullptr) icons_[&image] = icon;
  return icon;
}

}  // namespace kbz::platform
