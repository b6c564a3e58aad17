// Hot reload of the game module.
#include "host/module_reload.h"

#include <string>

#include "base/log.h"
#include "host/crash_report.h"
#include "host/host_context.h"
#include "host/module_loader.h"
#include "render/render.h"
#include "video/video.h"

namespace kbz {

namespace {

ReloadState& Reload() { return CurrentHost().reload; }

void Fail(const char* why) { LogPrintf("<= [FAIL] Prog reload: %s; the running module stays.\n", why); }

// What the old module started and still points into its code: its channels, and a log callback of its own.
void DropModuleAudio() {
  const HostContext& host = CurrentHost();
  if (host.audioInterface == nullptr) return;
  if (host.audioRunning) host.audioInterface->ZAXO_StopChannel(-1);
  host.audioInterface->ZAXO_SetLogCallback(host.audioRunning ? AudioLogSink : PrintToStdout);
}

// The new module's video settings, corrected as at start; the display is rebuilt only when its size or
// windowed mode differ from the running one (the depth follows the display in any case). The audio output
// keeps running as it is.
void ApplySettings(const ModuleSettings& wanted) {
  ModuleSettings& s = Settings();
  s.pauseAudioWhenInactive = wanted.pauseAudioWhenInactive;
  ModuleSettings v = wanted;
  CorrectVideoSettings(&v);
  if (v.width == s.width && v.height == s.height && (v.windowed != 0) == (s.windowed != 0)) return;
  s.width = v.width;
  s.height = v.height;
  s.bitsPerPixel = v.bitsPerPixel;
  s.windowed = v.windowed;
  LogPrintf("> Prog reload: new video settings %dx%d %s\n", s.width, s.height,
            s.windowed != 0 ? "windowed" : "fullscreen");
  ReInitVideo();
}

// Makes the record (opened by OpenModule) the module, applies its settings and calls its Init; false when
// Init asked to quit.
bool StartModule(ModuleRecord* record) {
  HostContext& host = CurrentHost();
  host.module = record;
  ApplySettings(record->settings);
  if (FrameBuffer() != nullptr) SetRenderTarget(FrameBuffer());
  LogPrintf("> prog version %.2f\n", static_cast<double>(record->version));
  {
    ModuleCallScope call(ModuleCall::Init);
    record->Init();
  }
  if (!host.quit) return true;
  host.quit = false;
  return false;
}

}  // namespace

void ModuleReloadSetup(bool watch, const std::string& modulePath) {
  ReloadState& reload = Reload();
  reload = ReloadState{};
  reload.watch = watch;
  reload.path = modulePath;
  if (watch) platform::ReadFileStamp(modulePath.c_str(), &reload.seen);
}

bool ModuleWatched() { return Reload().watch; }

void ModuleReloadRequest() { Reload().requested = true; }

void ModuleReloadPass() {
  ReloadState& reload = Reload();
  ++reload.pass;
  // A module that asked to quit is not replaced in the pass that ends the run.
  if (CurrentHost().module == nullptr || CurrentHost().quit) return;
  if (reload.requested) {
    reload.requested = false;
    ReloadModule();
    return;
  }
  if (!reload.watch || reload.pass % kWatchPasses != 0) return;
  platform::FileStamp now;
  if (!platform::ReadFileStamp(reload.path.c_str(), &now) || now == reload.seen) {
    // Missing (a build may be replacing it) or unchanged.
    reload.changed = false;
    return;
  }
  // A build may still be writing: reload once the file looks the same at two looks in a row.
  if (!reload.changed || !(now == reload.changedTo)) {
    reload.changed = true;
    reload.changedTo = now;
    return;
  }
  // Stable but shorter than its headers say: a copy that paused, or a build writing in pieces. Waited for.
  int64_t size = 0, needed = 0;
  if (!platform::LibraryFileComplete(reload.path, &size, &needed)) {
    if (!(reload.incomplete == now))
      LogPrintf("=> Prog reload: '%s' is incomplete (%lld of %lld bytes); waiting for the rest\n", reload.path.c_str(),
                static_cast<long long>(size), static_cast<long long>(needed));
    reload.incomplete = now;
    return;
  }
  reload.changed = false;
  ReloadModule();
}

bool ReloadModule() {
  ReloadState& reload = Reload();
  const char* path = reload.path.c_str();
  LogPrintf("=> Prog reload: '%s'\n", path);
  // This build counts as seen whatever comes of it: a broken one is tried again only once it changes.
  platform::ReadFileStamp(path, &reload.seen);
  reload.changed = false;
  OpenedModule opened;
  std::string why;
  switch (OpenModule(path, true, &opened, &why)) {
    case ModuleOpenFailure::NotALibrary:
      Fail(("not a library (" + why + ")").c_str());
      return false;
    case ModuleOpenFailure::NoGetInterface:
      Fail("no KP_GetInterface function exported");
      return false;
    case ModuleOpenFailure::NoRecord:
      Fail("KP_GetInterface failed");
      return false;
    case ModuleOpenFailure::None:
      break;
  }
  platform::LibraryHandle library = opened.library;
  ModuleRecord* record = opened.record;
  if (record->Init == nullptr || record->Shutdown == nullptr || record->Update == nullptr) {
    platform::CloseLibrary(library);
    Fail("the record lacks Init, Shutdown or Update");
    return false;
  }

  // The new build is usable: the old module ends. Its library stays mapped until the new Init has
  // succeeded, so that a failed start can fall back to it.
  ModuleRecord* old = CurrentHost().module;
  if (old->Shutdown != nullptr) {
    ModuleCallScope call(ModuleCall::Shutdown);
    old->Shutdown();
  }
  DropModuleAudio();
  platform::LibraryHandle oldLibrary = SwapModuleLibrary(library);
  CrashNoteModule(library, path);
  if (StartModule(record)) {
    platform::CloseLibrary(oldLibrary);
    LogPrintf("<= [OK] Prog reload: '%s' running.\n", path);
    return true;
  }
  {
    ModuleCallScope call(ModuleCall::Shutdown);
    record->Shutdown();
  }
  DropModuleAudio();
  platform::CloseLibrary(SwapModuleLibrary(oldLibrary));
  CrashNoteModule(oldLibrary, path);
  LogPrintf("<= [FAIL] Prog reload: Init asked to quit; the previous module starts again.\n");
  if (old->Init != nullptr) StartModule(old);
  return false;
}

}  // namespace kbz
