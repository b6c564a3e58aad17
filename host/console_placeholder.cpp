// The developer console (placeholder until the console lands): never opens.
#include "host/console.h"

namespace kbz {

bool ConsoleIsOpen() { return false; }
bool OverlayIsOn() { return false; }
void ConsoleToggle() {}
void ConsoleToggleOverlay() {}
void ConsoleHistoryStep(int) {}
void ConsoleDeleteLast() {}
void ConsoleSubmit() {}
void ConsoleAppend(uint8_t) {}
void ConsoleScroll(int) {}
void ConsoleScrollEnd() {}
void DrawConsole() {}
void DrawOverlay() {}

}  // namespace kbz
