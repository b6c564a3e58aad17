// Loading and unloading the game module.
#pragma once

#include <string>

#include "kebzo/module.h"
#include "platform/library.h"

namespace kbz {

// Loads the library, asks KP_GetInterface for the module record; null (with its log line) on failure.
ModuleRecord* LoadGameModule(const char* fileName);
void UnloadGameModule();
// Makes library the module's library (what UnloadGameModule unloads) and returns the one it replaces.
platform::LibraryHandle SwapModuleLibrary(platform::LibraryHandle library);

// The line that follows a failed library load: the absolute path tried, the working directory and the
// reason (the system loader's own words where it gave them).
void LogLoadFailure(const char* fileName, const std::string& reason);

}  // namespace kbz
