// Opening the game module's file, its settings' corrections, unloading it and its events.
#include "host/module_loader.h"

#include <cstring>

#include "base/log.h"
#include "host/crash_report.h"
#include "host/host_context.h"
#include "platform/library.h"

namespace kbz {

namespace {

// A module without these entries runs, but the host never calls what is missing: say so at start-up.
void WarnMissingEntries(const ModuleRecord* record) {
  // Pairs each entry's name with whether the record leaves it null, so one loop can warn about
  // each.
  const struct {
    const char* name;
    bool missing;
  } entries[] = {{"Init", record->Init == nullptr},
                 {"Update", record->Update == nullptr},
                 {"Shutdown", record->Shutdown == nullptr}};
  for (const auto& entry : entries)
    if (entry.missing) LogPrintf("WARN: the module's %s entry is null: it is never called.\n", entry.name);
}

// Replaces a name that has no terminating zero within its 256 bytes.
void FixModuleName(ModuleRecord* record) {
  // Only the first bytes are overwritten, with kUntitled and its terminating zero. The rest of the
  // name is left as it was.
  if (std::memchr(record->name, 0, sizeof record->name) == nullptr) {
    static const char kUntitled[] = "Untitled KEBZO Prog";
    std::memcpy(record->name, kUntitled, sizeof kUntitled);
  }
}

}  // namespace

// Gives the absolute path and the working directory, so the log shows where the lookup actually
// went.
void LogLoadFailure(const char* fileName, const std::string& reason) {
  const std::string path = platform::AbsoluteLibraryPath(fileName);
  const std::string dir = platform::WorkingDirectory();
  LogPrintf("   tried '%s' in working directory '%s': %s\n", path.c_str(), dir.c_str(), reason.c_str());
}

// Each failure closes the library it opened before returning, and reason carries the platform's
// explanation. On success the record gets the host's services table and a terminated name. The
// library is not made the module's here: that is left to the caller (LoadGameModule sets
// moduleLibrary).
ModuleOpenFailure OpenModule(const char* fileName, bool privateCopy, OpenedModule* opened, std::string* reason) {
  *opened = OpenedModule{};
  reason->clear();
  platform::LibraryHandle library =
      privateCopy ? platform::OpenLibraryCopy(fileName, reason) : platform::OpenLibrary(fileName, reason);
  if (library == nullptr) return ModuleOpenFailure::NotALibrary;
  auto getInterface = reinterpret_cast<KP_GetInterfaceFn>(platform::FindSymbol(library, "KP_GetInterface", reason));
  if (getInterface == nullptr) {
    platform::CloseLibrary(library);
    return ModuleOpenFailure::NoGetInterface;
  }
  ModuleRecord* record = nullptr;
  // Noted first so that a crash inside KP_GetInterface names this file.
  CrashNoteModule(library, fileName);
  {
    ModuleCallScope call(ModuleCall::GetInterface);
    record = getInterface();
  }
  // Back to the running module's library (none at start-up) until the caller makes this one the module's.
  CrashNoteModule(CurrentHost().moduleLibrary, fileName);
  if (record == nullptr) {
    platform::CloseLibrary(library);
    *reason = "KP_GetInterface returned no module record";
    return ModuleOpenFailure::NoRecord;
  }
  // Set here, before any other entry of the module can run.
  record->services = CurrentHost().services;
  FixModuleName(record);
  opened->library = library;
  opened->record = record;
  return ModuleOpenFailure::None;
}

// Maps each failure kind to its own fatal log line plus the tried path, and returns null. Only on
// success do the host context and the crash note point at the new library.
ModuleRecord* LoadGameModule(const char* fileName, bool privateCopy) {
  LogPrintf("> Prog lib: '%s'\n", fileName != nullptr ? fileName : "");
  OpenedModule opened;
  std::string reason;
  switch (OpenModule(fileName, privateCopy, &opened, &reason)) {
    case ModuleOpenFailure::NotALibrary:
      LogPrintf("<= [FATAL] ProgImp Library not found or bad.\n");
      LogLoadFailure(fileName, reason);
      return nullptr;
    case ModuleOpenFailure::NoGetInterface:
      LogPrintf("<= [FATAL] ProgImp Library, no KP_GetInterface function exported.\n");
      LogLoadFailure(fileName, reason);
      return nullptr;
    case ModuleOpenFailure::NoRecord:
      LogPrintf("<= [FATAL] ProgImp Library, KP_GetInterface failed.\n");
      LogLoadFailure(fileName, reason);
      return nullptr;
    case ModuleOpenFailure::None:
      break;
  }
  CurrentHost().moduleLibrary = opened.library;
  CrashNoteModule(opened.library, fileName);
  LogPrintf("<= [OK] ProgImp Library Loaded ok.\n");
  WarnMissingEntries(opened.record);
  return opened.record;
}

void UnloadGameModule() {
  platform::LibraryHandle& library = CurrentHost().moduleLibrary;
  // The crash note is cleared before the library closes, so a crash report never names a library
  // that is no longer loaded.
  CrashNoteModule(nullptr, nullptr);
  if (library != nullptr) platform::CloseLibrary(library);
  library = nullptr;
}

// Only exchanges the handle: nothing is closed and the crash note is left unchanged, so the
// returned library stays the caller's to deal with.
platform::LibraryHandle SwapModuleLibrary(platform::LibraryHandle library) {
  platform::LibraryHandle& current = CurrentHost().moduleLibrary;
  platform::LibraryHandle previous = current;
  current = library;
  return previous;
}

// Corrects only fullscreen settings that lack a size. windowed 0 with width 0 becomes 640x480 at
// 32 bits and returns true; windowed 1 with width 0 is left as it is.
bool CorrectVideoSettings(ModuleSettings* settings) {
  if (settings->windowed != 0 || (settings->width > 0 && settings->height > 0)) return false;
  settings->width = 640;
  settings->height = 480;
  settings->bitsPerPixel = 32;
  settings->windowed = 0;
  return true;
}

bool CorrectAudioSettings(ModuleSettings* settings) {
  // Kept only with channels and a rate of 22050 or 44100. A rate of 48000 with 16 channels becomes
  // 44100 with 32 channels, and 0 channels is corrected at any rate.
  if (settings->channelCount > 0 && (settings->sampleRate == 22050 || settings->sampleRate == 44100)) return false;
  settings->sampleRate = 44100;
  settings->channelCount = 32;
  return true;
}

// Does nothing when no module is loaded or it has no OnEvent. The call runs inside a
// ModuleCallScope that is given the event itself.
void SendModuleEvent(int32_t kind, intptr_t arg1, intptr_t arg2, intptr_t arg3) {
  ModuleRecord* module = CurrentHost().module;
  if (module == nullptr || module->OnEvent == nullptr) return;
  ModuleEvent event{};
  event.kind = kind;
  event.arg1 = arg1;
  event.arg2 = arg2;
  event.arg3 = arg3;
  ModuleCallScope call(event);
  module->OnEvent(event);
}

}  // namespace kbz
