// Crash reports: which entry of the game module is running, and the report written when the process faults
// (to standard error and to "kbz-crash.log" in the game folder), after which the process ends with
// kExitCrashed.
#pragma once

#include <cstdint>

#include "kebzo/module.h"
#include "platform/library.h"

namespace kbz {

// The exit status of a run that ended by a fault.
inline constexpr int kExitCrashed = 70;

// The file the report and the latest log lines go to, in the working directory.
inline constexpr const char kCrashFileName[] = "kbz-crash.log";

enum class ModuleCall : int32_t { None = 0, GetInterface, Init, Update, OnEvent, Shutdown };

// Marks a call into the game module for the report, for as long as the object lives; the mark that was there
// before comes back afterwards (an OnEvent may run inside an Update that called ReInitVideo).
class ModuleCallScope {
 public:
  explicit ModuleCallScope(ModuleCall call);
  // Update of frame `frame` (counted from 1); the report names the latest frame begun.
  explicit ModuleCallScope(int64_t frame);
  // OnEvent with the event being delivered.
  explicit ModuleCallScope(const ModuleEvent& event);
  ~ModuleCallScope();
  ModuleCallScope(const ModuleCallScope&) = delete;
  ModuleCallScope& operator=(const ModuleCallScope&) = delete;

 private:
  ModuleCall previous_;
  int32_t previousKind_;
  intptr_t previousArgs_[3];
};

// Installs the fault handler and prepares what the report needs (the report file's absolute path, where the
// program lies in memory). Once, on the main thread, before the game module is loaded.
void InstallCrashReports();
// The game module's library, so that a fault inside it is named as module+offset; null when unloaded.
void CrashNoteModule(platform::LibraryHandle library, const char* fileName);

}  // namespace kbz
