// Loading and unloading the game module's library.
#include "host/module_loader.h"

#include "base/log.h"
#include "host/crash_report.h"
#include "host/host_context.h"
#include "host/module_reload.h"
#include "platform/library.h"

namespace kbz {

namespace {

// A module without these entries runs, but the host never calls what is missing: say so at start-up.
void WarnMissingEntries(const ModuleRecord* record) {
  const struct {
    const char* name;
    bool missing;
  } entries[] = {{"Init", record->Init == nullptr},
                 {"Update", record->Update == nullptr},
                 {"Shutdown", record->Shutdown == nullptr}};
  for (const auto& entry : entries)
    if (entry.missing) LogPrintf("WARN: the module's %s entry is null: it is never called.\n", entry.name);
}

}  // namespace

void LogLoadFailure(const char* fileName, const std::string& reason) {
  const std::string path = platform::AbsoluteLibraryPath(fileName);
  const std::string dir = platform::WorkingDirectory();
  LogPrintf("   tried '%s' in working directory '%s': %s\n", path.c_str(), dir.c_str(), reason.c_str());
}

ModuleRecord* LoadGameModule(const char* fileName) {
  platform::LibraryHandle& library = CurrentHost().moduleLibrary;
  LogPrintf("> Prog lib: '%s'\n", fileName != nullptr ? fileName : "");
  std::string reason;
  library = LoadModuleLibrary(fileName, &reason);
  if (library == nullptr) {
    LogPrintf("<= [FATAL] ProgImp Library not found or bad.\n");
    LogLoadFailure(fileName, reason);
    return nullptr;
  }
  CrashNoteModule(library, fileName);
  auto getInterface = reinterpret_cast<KP_GetInterfaceFn>(platform::FindSymbol(library, "KP_GetInterface", &reason));
  if (getInterface == nullptr) {
    LogPrintf("<= [FATAL] ProgImp Library, no KP_GetInterface function exported.\n");
    LogLoadFailure(fileName, reason);
    CrashNoteModule(nullptr, nullptr);
    platform::CloseLibrary(library);
    library = nullptr;
    return nullptr;
  }
  ModuleRecord* record = nullptr;
  {
    ModuleCallScope call(ModuleCall::GetInterface);
    record = getInterface();
  }
  if (record == nullptr) {
    LogPrintf("<= [FATAL] ProgImp Library, KP_GetInterface failed.\n");
    LogLoadFailure(fileName, "KP_GetInterface returned no module record");
    return nullptr;
  }
  LogPrintf("<= [OK] ProgImp Library Loaded ok.\n");
  WarnMissingEntries(record);
  return record;
}

void UnloadGameModule() {
  platform::LibraryHandle& library = CurrentHost().moduleLibrary;
  CrashNoteModule(nullptr, nullptr);
  if (library != nullptr) platform::CloseLibrary(library);
  library = nullptr;
}

platform::LibraryHandle SwapModuleLibrary(platform::LibraryHandle library) {
  platform::LibraryHandle& current = CurrentHost().moduleLibrary;
  platform::LibraryHandle previous = current;
  current = library;
  return previous;
}

}  // namespace kbz
