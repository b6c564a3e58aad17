// The developer console and the frame-rate overlay: state, the actions the window procedure routes to them,
// and their drawing.
#pragma once

#include <cstdint>

namespace kbz {

inline constexpr int kConsoleLineBytes = 512;  // 511 characters and the terminating zero
inline constexpr int kConsoleHistorySlots = 128;
inline constexpr int32_t kConsoleScrollLimit = -511;  // the deepest the log display scrolls back

// The console's state, kept in the host context.
struct ConsoleState {
  bool open = false;
  bool overlay = false;
  char input[kConsoleLineBytes] = {};
  char history[kConsoleHistorySlots][kConsoleLineBytes] = {};
  int32_t historyHead = 0;    // slot of the most recently entered line
  int32_t historyCursor = 0;  // slot last copied into the input line by a history step
  int32_t scroll = 0;         // lines scrolled back, as a negative number; unclamped until the next draw
};

bool ConsoleIsOpen();
bool OverlayIsOn();

void ConsoleToggle();                // KEY_CONSOLE_TOGGLE with enable_console set; mirrored into settings' consoleOpen
void ConsoleToggleOverlay();         // F1 while open
void ConsoleHistoryStep(int delta);  // Up (+1), Down (-1)
void ConsoleDeleteLast();            // Backspace
void ConsoleSubmit();                // Enter: log the line, keep it in the history, send EV_CONSOLE_LINE, clear it
void ConsoleAppend(uint8_t c);       // a character while open
void ConsoleScroll(int delta);       // Page Up (-1), Page Down (+1)
void ConsoleScrollEnd();             // End

// Draws the console box, its input line and the latest log lines with the first cached font. Called each
// frame while the console is open.
void DrawConsole();
// Draws framesPerSecond in the top left corner. Called each frame while the overlay is on.
void DrawOverlay();

// Read access for checks, and a return to the start state (closed, overlay off, empty history, scroll 0).
const char* ConsoleInputLine();
int32_t ConsoleScrollOffset();
void ConsoleReset();

}  // namespace kbz
