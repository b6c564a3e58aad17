// UseStartingConsole on Windows: a GUI-subsystem program writes to the console it was started from.
#include <cstdio>

#include "platform/process_console.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace kbz::platform {

namespace {

// Whether the standard handle already leads somewhere: a file, a pipe (a test reading the output, a
// redirection in the shell) or a console.
bool Connected(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(handle);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR;
}

}  // namespace

void UseStartingConsole() {
  const bool out = Connected(STD_OUTPUT_HANDLE);
  const bool err = Connected(STD_ERROR_HANDLE);
  if (out && err) return;
  // Started from Explorer there is no parent console, and nothing is shown: the log still reaches kbz.log
  // with log_to_file 1.
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!out && std::freopen("CONOUT$", "w", stdout) != nullptr) std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (!err && std::freopen("CONOUT$", "w", stderr) != nullptr) std::setvbuf(stderr, nullptr, _IONBF, 0);
}

}  // namespace kbz::platform
