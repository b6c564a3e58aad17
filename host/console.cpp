// The developer console (input line, history, log display) and the frame-rate overlay.
#include "host/console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "host/host_context.h"
#include "host/module_loader.h"
#include "host/module_reload.h"
#include "kebzo/bitmap.h"
#include "render/draw_state.h"
#include "render/render.h"
#include "resources/resource_cache.h"
#include "resources/resources.h"

namespace kbz {

namespace {

// The log display shows at most this many lines, the lowest at the bottom of the log area and none above
// row kLogTop, one line height apart.
constexpr int kLogDisplayLines = 17;
constexpr int kLogTop = 4;
constexpr int32_t kTextLeft = 8;  // x of the input line and the log lines

ConsoleState& Console() { return CurrentHost().console; }

int32_t Wrap(int64_t value, int32_t modulus) {
  const int64_t r = value % modulus;
  return static_cast<int32_t>(r < 0 ? r + modulus : r);
}

int32_t Saturate(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Copies at most 511 characters and always terminates.
void CopyLine(char* to, const char* from) {
  const size_t n = strnlen(from, kConsoleLineBytes - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

size_t InputLength() { return strnlen(Console().input, kConsoleLineBytes - 1); }

// The console and the overlay draw with the first font the module cached (all zeros until then).
Font* ConsoleFont() { return &Cache().fonts[0]; }

int32_t RenderTargetWidth() {
  const Bitmap* target = CurrentDrawState().renderTarget;
  return target != nullptr ? target->width : 0;
}

}  // namespace

bool ConsoleIsOpen() { return Console().open; }
bool OverlayIsOn() { return Console().overlay; }

void ConsoleToggle() {
  Console().open = !Console().open;
  Settings().consoleOpen = Console().open ? 1 : 0;
}

void ConsoleToggleOverlay() { Console().overlay = !Console().overlay; }

void ConsoleHistoryStep(int delta) {
  Console().historyCursor = Wrap(static_cast<int64_t>(Console().historyCursor) + delta, kConsoleHistorySlots);
  CopyLine(Console().input, Console().history[Console().historyCursor]);
}

void ConsoleDeleteLast() {
  const size_t n = InputLength();
  if (n > 0) Console().input[n - 1] = '\0';
}

void ConsoleAppend(uint8_t c) {
  const size_t n = InputLength();
  if (n >= kConsoleLineBytes - 1) return;
  Console().input[n] = static_cast<char>(c);
  Console().input[n + 1] = '\0';
}

void ConsoleSubmit() {
  LogAppend(Console().input);
  LogAppend("\n");
  Console().historyCursor = Console().historyHead;
  Console().historyHead = Wrap(static_cast<int64_t>(Console().historyHead) + 1, kConsoleHistorySlots);
  CopyLine(Console().history[Console().historyHead], Console().input);
  // While the module file is watched, "reload" is the host's own command and does not reach the module.
  if (ModuleWatched() && std::strcmp(Console().input, "reload") == 0)
    ModuleReloadRequest();
  else
    SendModuleEvent(EV_CONSOLE_LINE, reinterpret_cast<intptr_t>(Console().input), 0, 0);
  Console().input[0] = '\0';
  // The module may have written through the pointer; the line stays terminated whatever it did.
  Console().input[kConsoleLineBytes - 1] = '\0';
}

void ConsoleScroll(int delta) { Console().scroll = Saturate(static_cast<int64_t>(Console().scroll) + delta); }

void ConsoleScrollEnd() { Console().scroll = 0; }

void DrawConsole() {
  Font* font = ConsoleFont();
  const int64_t lineHeight = font->lineHeight;
  const int64_t pixelSize = font->pixelSize;
  if (lineHeight == 0) return;
  const int64_t logBottom = (kLogDisplayLines - 1) * lineHeight + kLogTop;  // y of the newest log line
  const int64_t lineStep = lineHeight < 1 ? 1 : lineHeight;                 // from one log line up to the next
  Console().scroll = std::clamp(Console().scroll, kConsoleScrollLimit, 0);

  // From the top: the box over the log area, a one-pixel line, the input band holding the input text, and a
  // two-pixel white line.
  const int64_t boxHeight = lineStep + logBottom + 4;
  const int64_t bandTop = boxHeight + 1;
  const int64_t inputY = boxHeight + 2;
  const int64_t whiteLineY = pixelSize + inputY;
  const int32_t width = RenderTargetWidth();
  SetTextLayout(0, 0);
  SetAlpha(0.65f);
  SetBlendMode(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
  SetColor(0.2f, 0.3f, 0.5f, 1.0f);
  FillRect(0, 0, width, Saturate(boxHeight));  // the box
  SetColor(0.4f, 0.5f, 0.9f, 1.0f);
  FillRect(0, Saturate(boxHeight), width, 1);  // the line under it
  SetColor(0.12f, 0.23f, 0.4f, 1.0f);
  // The input band, filled twice so that it is darker and more opaque than the box.
  for (int pass = 0; pass < 2; ++pass) FillRect(0, Saturate(bandTop), width, Saturate(pixelSize + 1));
  SetAlpha(1.0f);
  SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  FillRect(0, Saturate(whiteLineY), width, 2);  // the opaque white line under the band
  SetAlpha(1.0f);
  SetBlendMode(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
  PrintText(font, kTextLeft, Saturate(inputY), "> %s", Console().input);

  // The latest log lines, newest at the bottom; the line in progress is never shown. Copied under the log's
  // lock, drawn after it is released.
  struct Shown {
    int32_t y;
    char text[kLogLineBytes];
  };
  Shown shown[kLogDisplayLines];
  int count = 0;
  {
    auto lock = LogLock();
    int32_t slot = Wrap(static_cast<int64_t>(LogCurrent()) - 1 + Console().scroll, kLogRingLines);
    for (int64_t y = logBottom; count < kLogDisplayLines && y >= kLogTop; y -= lineStep) {
      const char* line = LogLine(slot);
      if (line == nullptr || line[0] == '\0') break;
      shown[count].y = static_cast<int32_t>(y);
      std::snprintf(shown[count].text, sizeof shown[count].text, "%s", line);
      ++count;
      slot = Wrap(static_cast<int64_t>(slot) - 1, kLogRingLines);
    }
  }
  for (int i = 0; i < count; ++i) PrintText(font, kTextLeft, shown[i].y, "%s", shown[i].text);
}

void DrawOverlay() {
  Font* font = ConsoleFont();
  SetColor(0.0f, 0.0f, 0.0f, 1.0f);
  SetAlpha(1.0f);
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(CurrentHost().framesPerSecond));
  SetBlendMode(BLEND_ONE, BLEND_ZERO);  // an opaque box behind the text
  FillRect(0, 0, TextWidth(font, text), font->pixelSize);
  SetBlendMode(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
  PrintText(font, 0, 0, "%s", text);
}

const char* ConsoleInputLine() { return Console().input; }
int32_t ConsoleScrollOffset() { return Console().scroll; }

void ConsoleReset() {
  Console() = ConsoleState{};
  Settings().consoleOpen = 0;
}

}  // namespace kbz
