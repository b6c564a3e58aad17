// The Windows backend's window under Wine: the class, style, placement and icon of the main window, the
// message pump (posted input reaches the core's procedure, key presses give their characters, keys by position, Send
// returns the procedure's result), closing (the default handling destroys the window, whose procedure posts the quit
// message with its exit code), a second window after the first, the full-screen pop-up, and the cursors.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/codes.h"
#include "platform/cursors.h"
#include "platform/pads.h"
#include "platform/win32/win32_backend.h"
#include "win32_check.h"

using namespace kbz::platform;

namespace {

Backend* g_backend = nullptr;
std::vector<Message> g_seen;
uint32_t g_icon[16 * 16];
const IconImage g_iconImage{16, 16, g_icon};

intptr_t TestProc(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) {
  g_seen.push_back(Message{window, id, wParam, lParam});
  Window& w = g_backend->window();
  switch (id) {
    case Msg::Create:
      w.Send(window, Msg::SetIcon, Icon::Big, reinterpret_cast<intptr_t>(&g_iconImage));
      w.Send(window, Msg::SetIcon, Icon::Small, reinterpret_cast<intptr_t>(&g_iconImage));
      break;
    case Msg::Destroy:
      w.PostQuit(7);
      return 0;
    case Msg::SetCursor:
      return 1;
    case WM_APP + 1:
      return static_cast<intptr_t>(wParam) + lParam;
    default:
      break;
  }
  return w.DefaultProc(window, id, wParam, lParam);
}

bool Seen(uint32_t id, uintptr_t wParam, intptr_t lParam) {
  for (const Message& m : g_seen)
    if (m.id == id && m.wParam == wParam && m.lParam == lParam) return true;
  return false;
}
bool SeenId(uint32_t id) {
  for (const Message& m : g_seen)
    if (m.id == id) return true;
  return false;
}

// Pumps as the host's main loop does; false once the quit message came (its code in *exitCode).
bool Pump(Window& w, int* exitCode) {
  while (w.HasMessage()) {
    Message m;
    if (!w.TakeMessage(&m)) {
      *exitCode = static_cast<int>(m.wParam);
      return false;
    }
    w.Dispatch(m);
  }
  return true;
}

void CheckMainWindow(Window& w) {
  for (uint32_t i = 0; i < 16 * 16; ++i) g_icon[i] = 0xFF000000u | (i * 0x010203u);
  WindowDesc desc;
  desc.title = "kebzo window test";
  desc.width = 320;
  desc.height = 200;
  desc.windowed = true;
  desc.proc = TestProc;
  HWND hwnd = static_cast<HWND>(w.CreateMainWindow(desc));
  KBZ_CHECK(hwnd != nullptr);
  if (hwnd == nullptr) return;
  int code = -1;
  Pump(w, &code);

  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  KBZ_CHECK(std::strcmp(name, "KebzoWindowClass") == 0);
  char title[64] = {};
  GetWindowTextA(hwnd, title, sizeof title);
  KBZ_CHECK(std::strcmp(title, "kebzo window test") == 0);
  const auto style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
  KBZ_CHECK((style & 0x00CE0000u) == 0x00CE0000u);
  KBZ_CHECK((style & WS_MAXIMIZEBOX) == 0);

  // Msg::Create first, and the size of the client area.
  KBZ_CHECK(!g_seen.empty() && SeenId(Msg::Create));
  KBZ_CHECK(SeenId(Msg::Size));
  const ScreenRect client = w.ClientRectOnScreen(hwnd);
  KBZ_CHECK(client.right - client.left == 320 && client.bottom - client.top == 200);
  // Centred: the outer window's middle is the screen's, give or take the frame.
  RECT outer{};
  GetWindowRect(hwnd, &outer);
  const int32_t screenW = w.ScreenWidth(), screenH = w.ScreenHeight();
  KBZ_CHECK(std::abs((outer.left + outer.right) / 2 - screenW / 2) <= 2);
  KBZ_CHECK(std::abs((outer.top + outer.bottom) / 2 - screenH / 2) <= 2);
  KBZ_CHECK(w.ActiveWindow() == hwnd);

  // The icon image became the window's big and small icons.
  HICON big = reinterpret_cast<HICON>(SendMessageA(hwnd, WM_GETICON, ICON_BIG, 0));
  HICON small = reinterpret_cast<HICON>(SendMessageA(hwnd, WM_GETICON, ICON_SMALL, 0));
  KBZ_CHECK(big != nullptr && small != nullptr);
  ICONINFO info{};
  if (big != nullptr && GetIconInfo(big, &info)) {
    BITMAP bm{};
    GetObjectA(info.hbmColor, sizeof bm, &bm);
    KBZ_CHECK(bm.bmWidth == 16 && bm.bmHeight == 16);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }

  // Posted input reaches the procedure through the pump; a key press also gives its character.
  g_seen.clear();
  const LPARAM keyA = 1 | (0x1E << 16);
  PostMessageA(hwnd, WM_KEYDOWN, 'A', keyA);
  PostMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(10, 20));
  PostMessageA(hwnd, WM_MOUSEMOVE, 0, MakeLParam(33, 44));
  KBZ_CHECK(w.HasMessage());
  KBZ_CHECK(Pump(w, &code));
  KBZ_CHECK(Seen(Msg::KeyDown, 'A', keyA));
  KBZ_CHECK(Seen(Msg::Char, 'a', keyA));
  KBZ_CHECK(Seen(Msg::LeftButtonDown, MK_LBUTTON, MakeLParam(10, 20)));
  KBZ_CHECK(Seen(Msg::MouseMove, 0, MakeLParam(33, 44)));

  // Keys by position: the key left of 1 (scan code 0x29) is the console key 220 whatever code the layout
  // gives it, a key the layout gives 220 by another scan code is 0xC0, and a key message without a scan code
  // keeps its code. The same through the pump and through a replayed Dispatch.
  struct KeyCase {
    WPARAM sent;
    LPARAM lParam;
    uintptr_t seen;
  };
  const KeyCase keys[] = {{0xC0, 1 | (0x29 << 16), 220},                // US layout: the key left of 1
                          {220, 1 | (0x29 << 16), 220},                 // German layout: the same key gives 220 itself
                          {220, 1 | (0x2B << 16), 0xC0},                // US layout: backslash
                          {220, 0, 220},                                // made by a program
                          {0xC0, 1 | (0x29 << 16) | (1 << 24), 0xC0}};  // an extended key is another key
  for (const KeyCase& k : keys) {
    g_seen.clear();
    PostMessageA(hwnd, WM_KEYDOWN, k.sent, k.lParam);
    PostMessageA(hwnd, WM_KEYUP, k.sent, k.lParam | (LPARAM{3} << 30));
    KBZ_CHECK(Pump(w, &code));
    KBZ_CHECK(Seen(Msg::KeyDown, k.seen, k.lParam));
    KBZ_CHECK(Seen(Msg::KeyUp, k.seen, k.lParam | (LPARAM{3} << 30)));
    g_seen.clear();
    w.Dispatch(Message{hwnd, Msg::KeyDown, k.sent, k.lParam});
    KBZ_CHECK(Seen(Msg::KeyDown, k.seen, k.lParam));
  }

  // Send reaches the procedure at once and returns its result; a replayed message is sent by Dispatch.
  KBZ_CHECK(w.Send(hwnd, WM_APP + 1, 5, 6) == 11);
  KBZ_CHECK(w.Dispatch(Message{hwnd, WM_APP + 1, 20, 22}) == 42);

  // Closing: the default handling destroys the window, its procedure posts the quit message.
  g_seen.clear();
  PostMessageA(hwnd, WM_CLOSE, 0, 0);
  code = -1;
  KBZ_CHECK(!Pump(w, &code));
  KBZ_CHECK(code == 7);
  KBZ_CHECK(SeenId(Msg::Close) && SeenId(Msg::Destroy));
  KBZ_CHECK(!IsWindow(hwnd));

  // A second window (the class is registered already) and the destruction through the contract.
  desc.width = 256;
  desc.height = 160;
  g_seen.clear();
  HWND second = static_cast<HWND>(w.CreateMainWindow(desc));
  KBZ_CHECK(second != nullptr && IsWindow(second));
  const ScreenRect c2 = w.ClientRectOnScreen(second);
  KBZ_CHECK(c2.right - c2.left == 256 && c2.bottom - c2.top == 160);
  w.DestroyMainWindow(second);
  KBZ_CHECK(SeenId(Msg::Destroy));
  KBZ_CHECK(!IsWindow(second));
  code = -1;
  KBZ_CHECK(!Pump(w, &code) && code == 7);

  // Full screen: a pop-up without a frame.
  desc.windowed = false;
  desc.coverDesktop = true;
  HWND popup = static_cast<HWND>(w.CreateMainWindow(desc));
  KBZ_CHECK(popup != nullptr);
  if (popup != nullptr) {
    const auto popupStyle = static_cast<DWORD>(GetWindowLongPtrA(popup, GWL_STYLE));
    KBZ_CHECK((popupStyle & WS_POPUP) != 0 && (popupStyle & WS_CAPTION) != WS_CAPTION);
    const ScreenRect c3 = w.ClientRectOnScreen(popup);
    KBZ_CHECK(c3.right - c3.left == screenW && c3.bottom - c3.top == screenH);
    w.DestroyMainWindow(popup);
    Pump(w, &code);
  }
}

// 16 x 16 hand-like image: the top half black, the bottom half white, a transparent column.
uint8_t g_cursorColor[32], g_cursorMask[32];

void CheckCursors(Cursors& cursors) {
  for (int kind = 0; kind < kSystemCursorCount; ++kind)
    KBZ_CHECK(cursors.LoadSystemCursor(static_cast<SystemCursor>(kind)) != nullptr);
  KBZ_CHECK(cursors.LoadSystemCursor(SystemCursor::Arrow) == LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));
  KBZ_CHECK(cursors.LoadSystemCursor(SystemCursor::Wait) == LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));
  for (int i = 0; i < 32; ++i) {
    g_cursorColor[i] = i < 16 ? 0xFF : 0x00;
    g_cursorMask[i] = (i % 2 == 0) ? 0x7F : 0xFF;
  }
  const CursorImage image{16, 16, 3, 1, g_cursorColor, g_cursorMask};
  CursorHandle hand = cursors.LoadImageCursor(image);
  KBZ_CHECK(hand != nullptr);
  KBZ_CHECK(cursors.LoadImageCursor(image) == hand);
  ICONINFO info{};
  if (hand != nullptr && GetIconInfo(static_cast<HICON>(hand), &info)) {
    KBZ_CHECK(info.fIcon == FALSE && info.xHotspot == 3 && info.yHotspot == 1);
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  }
  static const uint8_t kOther[32] = {};
  const CursorImage bad{0, 16, 0, 0, kOther, kOther};
  KBZ_CHECK(cursors.LoadImageCursor(bad) == nullptr);

  CursorHandle arrow = cursors.LoadSystemCursor(SystemCursor::Arrow);
  cursors.SetCursor(arrow);
  KBZ_CHECK(GetCursor() == arrow);
  KBZ_CHECK(cursors.SetCursor(hand) == arrow);
  KBZ_CHECK(GetCursor() == hand);
  KBZ_CHECK(cursors.SetCursor(nullptr) == hand);
  KBZ_CHECK(GetCursor() == nullptr);
  KBZ_CHECK(cursors.SetCursor(arrow) == nullptr);
}

}  // namespace

int main() {
  BackendOptions options;
  std::string error;
  auto backend = CreateWin32Backend(options, &error);
  KBZ_CHECK(backend != nullptr);
  if (!backend) return 1;
  g_backend = backend.get();
  // The clock: the multimedia timer, 1 ms period.
  backend->clock().BeginPeriod();
  const uint32_t t0 = backend->clock().Milliseconds();
  backend->clock().Sleep(50);
  const uint32_t slept = backend->clock().Milliseconds() - t0;
  KBZ_CHECK(slept >= 45 && slept < 2000);
  backend->clock().EndPeriod();

  CheckMainWindow(backend->window());

  // Pads: XInput loads (Wine has it) and, with no controller attached, no pad message arrives.
  {
    WindowDesc desc;
    desc.title = "pads";
    desc.width = 240;
    desc.height = 160;
    desc.proc = TestProc;
    HWND hwnd = static_cast<HWND>(backend->window().CreateMainWindow(desc));
    backend->pads().Open();
    backend->pads().Open();
    KBZ_CHECK(GetModuleHandleA("xinput1_4.dll") != nullptr || GetModuleHandleA("xinput1_3.dll") != nullptr ||
              GetModuleHandleA("xinput9_1_0.dll") != nullptr);
    g_seen.clear();
    int code = 0;
    for (int pass = 0; pass < 3; ++pass) {
      backend->BeginPass();
      Pump(backend->window(), &code);
    }
    bool padMessage = false;
    for (const Message& m : g_seen) padMessage = padMessage || (m.id >= Msg::PadConnected && m.id <= Msg::PadAxis);
    KBZ_CHECK(!padMessage);
    KBZ_CHECK(backend->pads().Name(0).empty() && backend->pads().Name(-1).empty() && backend->pads().Name(4).empty());
    // The per-user folder is the roaming application-data folder.
    const std::string root = backend->UserDataRoot();
    KBZ_CHECK(!root.empty() && root.back() == '\\');
    backend->window().DestroyMainWindow(hwnd);
    Pump(backend->window(), &code);
  }
  KBZ_CHECK(backend->cursors() != nullptr);
  if (backend->cursors() != nullptr) CheckCursors(*backend->cursors());
  std::printf("window test: %d failure(s)\n", kbz::win32test::g_failures);
  return kbz::win32test::g_failures;
}
