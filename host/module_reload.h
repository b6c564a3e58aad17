// Hot reload of the game module (--watch, and the console command "reload" while watching): a new build of
// the module file replaces the running module between two frames, keeping the resource caches.
#pragma once

#include <string>

#include "platform/library.h"

namespace kbz {

// How often a watched module file is looked at: once every this many main-loop passes.
inline constexpr int kWatchPasses = 16;

// What hot reload keeps between passes, in the host context.
struct ReloadState {
  bool watch = false;
  std::string path;
  int64_t pass = -1;
  bool requested = false;
  platform::FileStamp seen;  // the build running (or last tried)
  bool changed = false;      // a different file was seen at the last look
  platform::FileStamp changedTo;
  platform::FileStamp incomplete;  // a build found still incomplete (said once in the log)
};

// Remembers whether the run watches its module file, and which file. Called once before the module loads.
void ModuleReloadSetup(bool watch, const std::string& modulePath);
bool ModuleWatched();

// Asks for a reload at the next main-loop pass (the console's "reload").
void ModuleReloadRequest();

// Once per main-loop pass, after the message pump: carries out a requested reload, or, while watching,
// looks at the file every kWatchPasses passes and reloads once a changed file has kept the same size and
// time over two looks and is whole (platform::LibraryFileComplete); an incomplete one is waited for.
void ModuleReloadPass();

// Replaces the running module with a new build of the file now. A file that is no library, lacks
// KP_GetInterface, gives no record or a record without Init, Shutdown or Update leaves the running module
// alone; so does an Init that asks to quit, after which the previous module is started again. Either way
// one log line says what happened. False when the new build did not take over.
bool ReloadModule();

}  // namespace kbz
