// The game module's library and the services table.
#include "host/module_loader.h"

#include <cstring>

#include "host/crash_report.h"
#include "host/host_state.h"
#include "host/input.h"
#include "host/log.h"
#include "host/module_reload.h"
#include "platform/library.h"
#include "render/render.h"
#include "resources/resources.h"
#include "video/video.h"

namespace kbz {

namespace {
platform::LibraryHandle g_moduleLibrary = nullptr;
ServicesTable g_services;
}  // namespace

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
  LogPrintf("> Prog lib: '%s'\n", fileName != nullptr ? fileName : "");
  std::string reason;
  g_moduleLibrary = LoadModuleLibrary(fileName, &reason);
  if (g_moduleLibrary == nullptr) {
    LogPrintf("<= [FATAL] ProgImp Library not found or bad.\n");
    LogLoadFailure(fileName, reason);
    return nullptr;
  }
  CrashNoteModule(g_moduleLibrary, fileName);
  auto getInterface =
      reinterpret_cast<KP_GetInterfaceFn>(platform::FindSymbol(g_moduleLibrary, "KP_GetInterface", &reason));
  if (getInterface == nullptr) {
    LogPrintf("<= [FATAL] ProgImp Library, no KP_GetInterface function exported.\n");
    LogLoadFailure(fileName, reason);
    CrashNoteModule(nullptr, nullptr);
    platform::CloseLibrary(g_moduleLibrary);
    g_moduleLibrary = nullptr;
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
  CrashNoteModule(nullptr, nullptr);
  if (g_moduleLibrary != nullptr) platform::CloseLibrary(g_moduleLibrary);
  g_moduleLibrary = nullptr;
}

platform::LibraryHandle SwapModuleLibrary(platform::LibraryHandle library) {
  platform::LibraryHandle previous = g_moduleLibrary;
  g_moduleLibrary = library;
  return previous;
}

ServicesTable* BuildServicesTable() {
  ServicesTable& t = g_services;
  std::memset(&t, 0, sizeof t);
  t.version = SERVICES_VERSION;
  t.Log = LogPrintf;
  t.ReInitVideo = ReInitVideo;
  t.SetCursorShape = SetCursorShape;
  t.GetKey = GetKey;
  t.GetValue = GetValue;
  t.SetKey = SetKey;
  t.SetValue = SetValue;
  t.unused = nullptr;
  t.CreateBlankBitmap = CreateBlankBitmap;
  t.CacheBitmap = CacheBitmap;
  t.CacheSound = CacheSound;
  t.CacheFont = CacheFont;
  t.SelectFrame = SelectFrame;
  t.SetMasterVolume = SetMasterVolume;
  t.StartSound = StartSound;
  t.StopSound = StopSound;
  t.SetSoundVolume = SetSoundVolume;
  t.SetSoundLoop = SetSoundLoop;
  t.IsSoundActive = IsSoundActive;
  t.SetRenderTarget = SetRenderTarget;
  t.FillRect = FillRect;
  t.SetBlendMode = SetBlendMode;
  t.SetAlpha = SetAlpha;
  t.SetColor = SetColor;
  t.SetTextLayout = SetTextLayout;
  t.DrawBitmap = DrawBitmap;
  t.DrawBitmapPart = DrawBitmapPart;
  t.PrintText = PrintText;
  t.DrawLine = DrawLine;
  t.QueryLibrary = QueryLibrary;
  t.FileOpen = FileOpen;
  t.FileClose = FileClose;
  t.RequestQuit = RequestQuit;
  return &t;
}

void* QueryLibrary(const char* library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  if (std::strcmp(library, "ZAXO") == 0 && std::strcmp(name, "GetInterface") == 0) return g_host.audioInterface;
  return nullptr;
}

FILE* FileOpen(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  return std::fopen(path, mode);
}

int32_t FileClose(FILE* file) {
  if (file == nullptr) return EOF;
  return std::fclose(file);
}

void RequestQuit() { g_host.quit = true; }

void SetMasterVolume(float volume) {
  if (g_host.audioInterface != nullptr) g_host.audioInterface->ZAXO_SetMasterVolume(volume);
}

int32_t StartSound(SoundEntry* sound, float volume, float pan) {
  if (!g_host.audioEnabled || sound == nullptr) return -1;
  return g_host.audioInterface->ZAXO_PlaySample(sound->sample, volume, pan, 0);
}

void StopSound(int32_t id) {
  if (g_host.audioEnabled) g_host.audioInterface->ZAXO_StopChannel(id);
}

void SetSoundVolume(int32_t id, float volume) {
  if (g_host.audioInterface != nullptr) g_host.audioInterface->ZAXO_SetVolume(id, volume);
}

void SetSoundLoop(int32_t id, bool loop) {
  if (g_host.audioEnabled) g_host.audioInterface->ZAXO_SetLooping(id, loop ? 1 : 0);
}

int32_t IsSoundActive(int32_t id) {
  if (g_host.audioInterface == nullptr) return 0;
  return g_host.audioInterface->ZAXO_GetChannelState(id) != 0 ? 1 : 0;
}

}  // namespace kbz
