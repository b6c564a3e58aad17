// Loading and unloading the game module, and the services table handed to it.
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

// Fills the one services table (version 2, every service in its slot, the null word) and returns it.
ServicesTable* BuildServicesTable();

// The services that belong to the module interface itself.
void* QueryLibrary(const char* library, const char* name);
FILE* FileOpen(const char* path, const char* mode);
int32_t FileClose(FILE* file);
void RequestQuit();
void SetMasterVolume(float volume);
int32_t StartSound(SoundEntry* sound, float volume, float pan);
void StopSound(int32_t id);
void SetSoundVolume(int32_t id, float volume);
void SetSoundLoop(int32_t id, bool loop);
int32_t IsSoundActive(int32_t id);

}  // namespace kbz
