// The game module: opening a module file (the one path start-up and hot reload share), the corrections its
// settings get, unloading it, and sending it events.
#pragma once

#include <cstdint>
#include <string>

#include "kebzo/module.h"
#include "platform/library.h"

namespace kbz {

// Why a module file did not open.
enum class ModuleOpenFailure { None, NotALibrary, NoGetInterface, NoRecord };

// A module file opened: its library and the record its KP_GetInterface gave.
struct OpenedModule {
  platform::LibraryHandle library = nullptr;
  ModuleRecord* record = nullptr;
};

// Opens a module file: the library (from a private copy when privateCopy, so that a build can overwrite the
// file while it runs), its KP_GetInterface (called with the crash report naming the new library) and the
// record, which gets the services table and a name with its terminating zero. Logs nothing: the caller says
// what happened. On failure nothing stays open and *reason holds the system's words where it gave them.
ModuleOpenFailure OpenModule(const char* fileName, bool privateCopy, OpenedModule* opened, std::string* reason);

// Start-up: opens the module file as the module's library, with its log lines; null on failure.
ModuleRecord* LoadGameModule(const char* fileName, bool privateCopy);
void UnloadGameModule();
// Makes library the module's library (what UnloadGameModule unloads) and returns the one it replaces.
platform::LibraryHandle SwapModuleLibrary(platform::LibraryHandle library);

// The line that follows a failed library load: the absolute path tried, the working directory and the
// reason (the system loader's own words where it gave them).
void LogLoadFailure(const char* fileName, const std::string& reason);

// The correction a module's video settings get, at start-up and on reload: full screen without a size is
// 640x480 at 32 bits. True when it changed them.
bool CorrectVideoSettings(ModuleSettings* settings);
// The correction of its audio settings, at start-up: unless 22050 or 44100 Hz with channels, 44100 Hz with
// 32 channels. True when it changed them.
bool CorrectAudioSettings(ModuleSettings* settings);

// Calls the module's OnEvent with (kind, arg1, arg2, arg3) when it has one.
void SendModuleEvent(int32_t kind, intptr_t arg1, intptr_t arg2, intptr_t arg3);

}  // namespace kbz
