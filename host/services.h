// The services table handed to the game module, and the services that belong to the module interface itself.
// The file services (FileOpen, FileClose) are in host/module_files.h.
#pragma once

#include <cstdint>

#include "kebzo/module.h"

namespace kbz {

// Fills the one services table (version 2, every service in its slot, the null word) and returns it.
ServicesTable* BuildServicesTable();

// The mixer's interface for "ZAXO" / "GetInterface" and the extension table (kebzo/ext.h) for "KEBZO" / "EXT"
// (exact, case-sensitive), null for any other request.
void* QueryLibrary(const char* library, const char* name);

// The main loop ends after the pass in which this is called.
void RequestQuit();

// Sound services: forwarded to the mixer, each behind the audio test it needs (see services.cpp).
void SetMasterVolume(float volume);
int32_t StartSound(SoundEntry* sound, float volume, float pan);
void StopSound(int32_t id);
void SetSoundVolume(int32_t id, float volume);
void SetSoundLoop(int32_t id, bool loop);
int32_t IsSoundActive(int32_t id);

}  // namespace kbz
