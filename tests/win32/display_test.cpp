// The DirectDraw display under Wine, read back from the screen.
//   display_test windowed DEPTH    on a desktop of DEPTH bits (32 or 16): the depth adopted, the primary and
//                                  back surfaces, the clipper, a frame converted as the presenter does and
//                                  copied 1:1 and stretched onto the window, read back pixel by pixel
//                                  (16 bits: within the 5-6-5 truncation), a covering window left alone.
//   display_test fullscreen DEPTH  exclusive full screen at 640 x 480 x DEPTH (inside a virtual desktop): the
//                                  mode list, the mode set, the copy read back, surfaces lost by a mode change
//                                  and restored, the desktop's mode back afterwards.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codes.h"
#include "platform/display.h"
#include "platform/win32/win32_backend.h"
#include "video/pixel_convert.h"
#include "win32_check.h"

using namespace kbz::platform;

namespace {

Backend* g_backend = nullptr;

intptr_t TestProc(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) {
  if (id == Msg::Destroy) {
    g_backend->window().PostQuit(0);
    return 0;
  }
  if (id == Msg::EraseBackground || id == Msg::SetCursor) return 1;
  return g_backend->window().DefaultProc(window, id, wParam, lParam);
}

void Pump(Window& w) {
  while (w.HasMessage()) {
    Message m;
    if (!w.TakeMessage(&m)) break;
    w.Dispatch(m);
  }
}

// A frame whose every pixel differs from its neighbours in all three channels.
uint32_t PatternPixel(int32_t x, int32_t y) {
  const uint32_t r = static_cast<uint32_t>(x * 7 + y * 3) & 0xFF;
  const uint32_t g = static_cast<uint32_t>(x * 2 + y * 11 + 40) & 0xFF;
  const uint32_t b = static_cast<uint32_t>(255 - x * 5 - y) & 0xFF;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

// The colour on screen matches the frame pixel: exactly at 32 and 24 bits, within what 5-6-5 keeps at 16.
bool Matches(COLORREF shown, uint32_t pixel, int32_t depth) {
  const int r = GetRValue(shown), g = GetGValue(shown), b = GetBValue(shown);
  const int er = static_cast<int>(pixel >> 16 & 0xFF), eg = static_cast<int>(pixel >> 8 & 0xFF),
            eb = static_cast<int>(pixel & 0xFF);
  if (depth != 16) return r == er && g == eg && b == eb;
  // The display widens the 5-6-5 value again; the truncated bits may come back as anything.
  return (r >> 3) == (er >> 3) && (g >> 2) == (eg >> 2) && (b >> 3) == (eb >> 3);
}

// Converts the frame into the back surface as the presenter does.
bool Fill(Surface& back, const std::vector<uint32_t>& frame, int32_t width, int32_t height) {
  SurfaceLock lock;
  const Result r = back.Lock(&lock);
  KBZ_CHECK(r == Ok);
  if (r != Ok) return false;
  KBZ_CHECK(lock.bits != nullptr && lock.pitch >= width * (back.depth() / 8));
  const bool converted = kbz::ConvertFrame(back.depth(), frame.data(), width, height, lock.bits, lock.pitch);
  KBZ_CHECK(back.Unlock() == Ok);
  return converted;
}

// A rectangle of what dc shows, read with one BitBlt into a 32-bit section: COLORREF values per pixel.
std::vector<COLORREF> ReadBack(HDC dc, int32_t ox, int32_t oy, int32_t w, int32_t h) {
  std::vector<COLORREF> out(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (mem == nullptr || section == nullptr || bits == nullptr) return out;
  HGDIOBJ old = SelectObject(mem, section);
  BitBlt(mem, 0, 0, w, h, dc, ox, oy, SRCCOPY);
  GdiFlush();
  const auto* p = static_cast<const uint32_t*>(bits);
  for (size_t i = 0; i < out.size(); ++i) out[i] = RGB(p[i] >> 16 & 0xFF, p[i] >> 8 & 0xFF, p[i] & 0xFF);
  SelectObject(mem, old);
  DeleteObject(section);
  DeleteDC(mem);
  return out;
}

// Counts the pixels of a rectangle of the screen (read through dc, origin ox, oy) that do not show the frame
// pixel they should: dest pixel (x, y) shows frame pixel (x * width / destW, y * height / destH).
int CountMismatches(HDC dc, int32_t ox, int32_t oy, int32_t destW, int32_t destH, const std::vector<uint32_t>& frame,
                    int32_t width, int32_t height, int32_t depth, bool print) {
  const std::vector<COLORREF> shownAll = ReadBack(dc, ox, oy, destW, destH);
  int bad = 0;
  for (int32_t y = 0; y < destH; ++y)
    for (int32_t x = 0; x < destW; ++x) {
      const int32_t sx = x * width / destW, sy = y * height / destH;
      const COLORREF shown = shownAll[static_cast<size_t>(y * destW + x)];
      if (!Matches(shown, frame[static_cast<size_t>(sy * width + sx)], depth)) {
        if (print && bad < 5)
          std::printf("  pixel %d,%d shows %02x%02x%02x, frame %06x\n", x, y, GetRValue(shown), GetGValue(shown),
                      GetBValue(shown), frame[static_cast<size_t>(sy * width + sx)] & 0xFFFFFF);
        ++bad;
      }
    }
  return bad;
}

// The system may show a copy a little later than the call returns: the screen is read again until it
// matches, for up to three seconds (the verdict does not depend on the timing: a copy that never shows fails).
int Mismatches(HDC dc, int32_t ox, int32_t oy, int32_t destW, int32_t destH, const std::vector<uint32_t>& frame,
               int32_t width, int32_t height, int32_t depth) {
  for (int attempt = 0; attempt < 60; ++attempt) {
    if (CountMismatches(dc, ox, oy, destW, destH, frame, width, height, depth, false) == 0) return 0;
    Sleep(50);
  }
  return CountMismatches(dc, ox, oy, destW, destH, frame, width, height, depth, true);
}

int Windowed(Backend& backend, int32_t wantDepth) {
  Window& w = backend.window();
  Display& d = *backend.display();
  constexpr int32_t kW = 96, kH = 64;
  KBZ_CHECK(d.CheckAvailable() == Ok);
  WindowDesc desc;
  desc.title = "display test";
  desc.width = kW * 2;
  desc.height = kH * 2;
  desc.proc = TestProc;
  HWND hwnd = static_cast<HWND>(w.CreateMainWindow(desc));
  KBZ_CHECK(hwnd != nullptr);
  if (hwnd == nullptr) return 1;
  Pump(w);
  KBZ_CHECK(d.Open() == Ok);
  const int32_t depth = d.DesktopDepth(hwnd);
  std::printf("desktop depth %d\n", depth);
  KBZ_CHECK(depth == wantDepth);
  KBZ_CHECK(w.DesktopDepth() == wantDepth);
  KBZ_CHECK(d.SetCooperativeLevel(hwnd, false) == Ok);
  std::unique_ptr<Surface> front, back, small;
  KBZ_CHECK(d.CreatePrimarySurface(&front) == Ok && front);
  if (!front) return 1;
  KBZ_CHECK(front->width() == w.ScreenWidth() && front->height() == w.ScreenHeight());
  KBZ_CHECK(front->depth() == depth);
  KBZ_CHECK(d.CreateBackSurface(kW * 2, kH * 2, &back) == Ok && back);
  KBZ_CHECK(d.CreateBackSurface(kW, kH, &small) == Ok && small);
  if (!back || !small) return 1;
  KBZ_CHECK(back->depth() == depth && back->width() == kW * 2 && back->height() == kH * 2);
  KBZ_CHECK(d.CreateClipper(hwnd, *front) == Ok);
  std::unique_ptr<Surface> tooBig;
  KBZ_CHECK(d.CreateBackSurface(0, 10, &tooBig) == DisplayError::InvalidParams && !tooBig);

  std::vector<uint32_t> big(static_cast<size_t>(kW * 2 * kH * 2)), frame(static_cast<size_t>(kW * kH));
  for (int32_t y = 0; y < kH * 2; ++y)
    for (int32_t x = 0; x < kW * 2; ++x) big[static_cast<size_t>(y * kW * 2 + x)] = PatternPixel(x, y);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) frame[static_cast<size_t>(y * kW + x)] = PatternPixel(x + 3, y + 5);
  KBZ_CHECK(Fill(*back, big, kW * 2, kH * 2));
  KBZ_CHECK(Fill(*small, frame, kW, kH));

  const ScreenRect client = w.ClientRectOnScreen(hwnd);
  KBZ_CHECK(client.right - client.left == kW * 2 && client.bottom - client.top == kH * 2);
  HDC dc = GetDC(hwnd);

  // 1:1.
  KBZ_CHECK(d.Blt(*front, client, *back) == Ok);
  Pump(w);
  GdiFlush();
  int bad = Mismatches(dc, 0, 0, kW * 2, kH * 2, big, kW * 2, kH * 2, depth);
  std::printf("1:1 copy: %d pixel(s) differ\n", bad);
  KBZ_CHECK(bad == 0);

  // Stretched twice, nearest neighbour.
  KBZ_CHECK(d.Blt(*front, client, *small) == Ok);
  Pump(w);
  bad = Mismatches(dc, 0, 0, kW * 2, kH * 2, frame, kW, kH, depth);
  std::printf("2x stretch: %d pixel(s) differ\n", bad);
  KBZ_CHECK(bad == 0);

  // Onto part of the window at a scale that is not a whole number (as a picture kept in proportion is).
  const ScreenRect part{client.left + 10, client.top + 5, client.left + 10 + 150, client.top + 5 + 100};
  KBZ_CHECK(d.Blt(*front, part, *small) == Ok);
  Pump(w);
  bad = Mismatches(dc, 10, 5, 150, 100, frame, kW, kH, depth);
  std::printf("150x100 stretch: %d pixel(s) differ\n", bad);
  KBZ_CHECK(bad == 0);

  // The clipper: a window over the middle of ours keeps its own pixels.
  HWND cover = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE, client.left + 40, client.top + 30,
                               50, 40, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  KBZ_CHECK(cover != nullptr);
  Pump(w);
  HDC coverDc = GetDC(cover);
  RECT all{0, 0, 50, 40};
  FillRect(coverDc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  GdiFlush();
  KBZ_CHECK(d.Blt(*front, client, *back) == Ok);
  Pump(w);
  HDC screen = GetDC(nullptr);
  // The visible part shows the picture (read once it has arrived), the covered part stays black.
  int outside = 0;
  for (int attempt = 0; attempt < 60; ++attempt) {
    const std::vector<COLORREF> row = ReadBack(screen, client.left, client.top + 10, 40, 1);
    outside = 0;
    for (int32_t x = 0; x < 40; ++x)
      if (!Matches(row[static_cast<size_t>(x)], big[static_cast<size_t>(10 * kW * 2 + x)], depth)) ++outside;
    if (outside == 0) break;
    Sleep(50);
  }
  int covered = 0;
  for (COLORREF c : ReadBack(screen, client.left + 40, client.top + 30, 50, 40))
    if (c != RGB(0, 0, 0)) ++covered;
  std::printf("clipper: %d covered pixel(s) drawn over, %d visible pixel(s) wrong\n", covered, outside);
  KBZ_CHECK(covered == 0);
  KBZ_CHECK(outside == 0);
  ReleaseDC(nullptr, screen);
  ReleaseDC(cover, coverDc);
  DestroyWindow(cover);

  // Vertical-blank waits: offered, and copies still arrive with them.
  KBZ_CHECK(d.SetVsync(true));
  std::printf("refresh rate %d Hz\n", d.RefreshRate());
  // The screen's own rate, or 0 where the system does not know it (Wine on Xvfb reports none).
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  const bool known = EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1;
  KBZ_CHECK(known ? d.RefreshRate() > 1 : d.RefreshRate() == 0);
  KBZ_CHECK(d.Blt(*front, client, *small) == Ok);
  KBZ_CHECK(d.Blt(*front, client, *back) == Ok);
  Pump(w);
  bad = Mismatches(dc, 0, 0, kW * 2, kH * 2, big, kW * 2, kH * 2, depth);
  KBZ_CHECK(bad == 0);
  KBZ_CHECK(d.SetVsync(false));

  // Restore on surfaces that were not lost gives them back as they are.
  KBZ_CHECK(back->Restore() == Ok);
  KBZ_CHECK(front->Restore() == Ok);
  ReleaseDC(hwnd, dc);

  small.reset();
  back.reset();
  front.reset();
  d.Close();
  w.DestroyMainWindow(hwnd);
  Pump(w);
  return 0;
}

int FullScreen(Backend& backend, int32_t depth) {
  Window& w = backend.window();
  Display& d = *backend.display();
  constexpr int32_t kW = 640, kH = 480;
  const int32_t desktopW = w.ScreenWidth(), desktopH = w.ScreenHeight();
  WindowDesc desc;
  desc.title = "full screen test";
  desc.width = kW;
  desc.height = kH;
  desc.windowed = false;
  desc.proc = TestProc;
  HWND hwnd = static_cast<HWND>(w.CreateMainWindow(desc));
  KBZ_CHECK(hwnd != nullptr);
  if (hwnd == nullptr) return 1;
  Pump(w);
  KBZ_CHECK(d.Open() == Ok);

  bool found = false, found24 = false;
  int modes = 0;
  KBZ_CHECK(d.EnumModes([&](const DisplayModeInfo& m) {
    ++modes;
    if (m.width == kW && m.height == kH && m.depth == depth) found = true;
    if (m.depth == 24) found24 = true;
    return true;
  }) == Ok);
  std::printf("%d mode(s); 640x480x%d %s; 24-bit modes %s\n", modes, depth, found ? "offered" : "missing",
              found24 ? "offered" : "not offered");
  KBZ_CHECK(found);
  // Stopping the enumeration early.
  int visited = 0;
  KBZ_CHECK(d.EnumModes([&](const DisplayModeInfo&) { return ++visited < 2; }) == Ok);
  KBZ_CHECK(visited == 2 || modes < 2);

  KBZ_CHECK(d.SetCooperativeLevel(hwnd, true) == Ok);
  const Result set = d.SetDisplayMode(kW, kH, depth);
  std::printf("SetDisplayMode 640x480x%d: 0x%x\n", depth, set);
  KBZ_CHECK(set == Ok);
  if (set != Ok) return 1;
  Pump(w);
  KBZ_CHECK(w.ScreenWidth() == kW && w.ScreenHeight() == kH);
  std::unique_ptr<Surface> front, back;
  KBZ_CHECK(d.CreatePrimarySurface(&front) == Ok && front);
  if (!front) return 1;
  KBZ_CHECK(front->width() == kW && front->height() == kH && front->depth() == depth);
  KBZ_CHECK(d.CreateBackSurface(kW, kH, &back) == Ok && back);
  if (!back) return 1;
  KBZ_CHECK(back->depth() == depth);

  std::vector<uint32_t> frame(static_cast<size_t>(kW * kH));
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) frame[static_cast<size_t>(y * kW + x)] = PatternPixel(x, y);
  KBZ_CHECK(Fill(*back, frame, kW, kH));
  KBZ_CHECK(d.BltFast(*front, 0, 0, *back) == Ok);
  Pump(w);
  HDC dc = GetDC(nullptr);
  int bad = Mismatches(dc, 0, 0, kW, kH, frame, kW, kH, depth);
  std::printf("full screen copy: %d pixel(s) differ\n", bad);
  KBZ_CHECK(bad == 0);
  ReleaseDC(nullptr, dc);

  // Surfaces are lost when the mode changes under them; Restore gives them back.
  const Result other = d.SetDisplayMode(800, 600, depth);
  std::printf("SetDisplayMode 800x600x%d: 0x%x\n", depth, other);
  SurfaceLock lock;
  const Result lockAfter = back->Lock(&lock);
  if (lockAfter == Ok) back->Unlock();
  const Result bltAfter = d.BltFast(*front, 0, 0, *back);
  std::printf("after the mode change: back lock 0x%x, copy 0x%x\n", lockAfter, bltAfter);
  if (lockAfter == DisplayError::SurfaceLost || bltAfter == DisplayError::SurfaceLost) {
    KBZ_CHECK(d.SetDisplayMode(kW, kH, depth) == Ok);
    KBZ_CHECK(back->Restore() == Ok);
    KBZ_CHECK(front->Restore() == Ok);
    KBZ_CHECK(Fill(*back, frame, kW, kH));
    KBZ_CHECK(d.BltFast(*front, 0, 0, *back) == Ok);
    std::printf("surface lost: restored\n");
  } else {
    std::printf("surface lost: not reported by this system after a mode change\n");
  }

  back.reset();
  front.reset();
  KBZ_CHECK(d.RestoreDisplayMode() == Ok);
  Pump(w);
  KBZ_CHECK(w.ScreenWidth() == desktopW && w.ScreenHeight() == desktopH);
  d.Close();
  w.DestroyMainWindow(hwnd);
  Pump(w);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "windowed") != 0 && std::strcmp(argv[1], "fullscreen") != 0)) {
    std::printf("usage: display_test windowed|fullscreen DEPTH\n");
    return 2;
  }
  const int32_t depth = std::atoi(argv[2]);
  BackendOptions options;
  std::string error;
  auto backend = CreateWin32Backend(options, &error);
  if (!backend || backend->display() == nullptr) return 1;
  g_backend = backend.get();
  const int r = std::strcmp(argv[1], "windowed") == 0 ? Windowed(*backend, depth) : FullScreen(*backend, depth);
  std::printf("display test %s %d: %d failure(s)\n", argv[1], depth, kbz::win32test::g_failures);
  return r != 0 ? r : kbz::win32test::g_failures;
}
