// The developer console and the frame-rate overlay: state, the actions the window procedure routes to them,
// and their drawing.
#pragma once

#include <cstdint>

namespace kbz {

bool ConsoleIsOpen();
bool OverlayIsOn();

void ConsoleToggle();               // key 220 with enable_console set
void ConsoleToggleOverlay();        // F1 while open
void ConsoleHistoryStep(int delta); // Up (+1), Down (-1)
void ConsoleDeleteLast();           // Backspace
void ConsoleSubmit();               // Enter
void ConsoleAppend(uint8_t c);      // a character while open
void ConsoleScroll(int delta);      // Page Up (-1), Page Down (+1)
void ConsoleScrollEnd();            // End

void DrawConsole();
void DrawOverlay();

}  // namespace kbz
