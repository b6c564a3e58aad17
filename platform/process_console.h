// The program's standard output and error when the system starts it without a console of its own.
#pragma once

namespace kbz::platform {

// On Windows kebzo.exe is a GUI-subsystem program: started from Explorer it opens no console window. Started
// from a console (cmd, PowerShell), it writes to that console: standard output and error that are not already
// a file, pipe or console are attached to the parent's console. Elsewhere nothing changes. Call first in main.
void UseStartingConsole();

}  // namespace kbz::platform
