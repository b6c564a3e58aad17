// The services table handed to the game module, and the services that belong to the module interface itself:
// the sound forwarding, the library query and the quit request.
#include "host/services.h"

#include <cstring>

#include "base/log.h"
#include "host/ext.h"
#include "host/host_context.h"
#include "host/input.h"
#include "host/module_files.h"
#include "render/render.h"
#include "resources/resources.h"
#include "video/video.h"

namespace kbz {

ServicesTable* BuildServicesTable() {
  ServicesTable& table = CurrentHost().servicesTable;
  std::memset(&table, 0, sizeof table);
  table.version = SERVICES_VERSION;
  table.Log = LogPrintf;
  table.ReInitVideo = ReInitVideo;
  table.SetCursorShape = SetCursorShape;
  table.GetKey = GetKey;
  table.GetValue = GetValue;
  table.SetKey = SetKey;
  table.SetValue = SetValue;
  table.unused = nullptr;
  table.CreateBlankBitmap = CreateBlankBitmap;
  table.CacheBitmap = CacheBitmap;
  table.CacheSound = CacheSound;
  table.CacheFont = CacheFont;
  table.SelectFrame = SelectFrame;
  table.SetMasterVolume = SetMasterVolume;
  table.StartSound = StartSound;
  table.StopSound = StopSound;
  table.SetSoundVolume = SetSoundVolume;
  table.SetSoundLoop = SetSoundLoop;
  table.IsSoundActive = IsSoundActive;
  table.SetRenderTarget = SetRenderTarget;
  table.FillRect = FillRect;
  table.SetBlendMode = SetBlendMode;
  table.SetAlpha = SetAlpha;
  table.SetColor = SetColor;
  table.SetTextLayout = SetTextLayout;
  table.DrawBitmap = DrawBitmap;
  table.DrawBitmapPart = DrawBitmapPart;
  table.PrintText = PrintText;
  table.DrawLine = DrawLine;
  table.QueryLibrary = QueryLibrary;
  table.FileOpen = FileOpen;
  table.FileClose = FileClose;
  table.RequestQuit = RequestQuit;
  return &table;
}

void* QueryLibrary(const char* library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  if (std::strcmp(library, "ZAXO") == 0 && std::strcmp(name, "GetInterface") == 0) return CurrentHost().audioInterface;
  // The extension table is read-only: the module gets it without const, as the service's type has none.
  if (std::strcmp(library, KBZ_EXT_LIBRARY) == 0 && std::strcmp(name, KBZ_EXT_NAME) == 0)
    return const_cast<KbzExt*>(ExtTable());
  return nullptr;
}

void RequestQuit() { CurrentHost().quit = true; }

// The sound services test audio in one of two ways (host_context.h). Playing, stopping and looping need a
// running mixer (audioRunning). Master volume, channel volume and the playing test need only the mixer's
// interface, and so still forward when the mixer failed to start: it then has no channels and they do nothing.
void SetMasterVolume(float volume) {
  if (CurrentHost().audioInterface != nullptr) CurrentHost().audioInterface->ZAXO_SetMasterVolume(volume);
}

int32_t StartSound(SoundEntry* sound, float volume, float pan) {
  if (!CurrentHost().audioRunning || sound == nullptr) return -1;
  return CurrentHost().audioInterface->ZAXO_PlaySample(sound->sample, volume, pan, 0);
}

void StopSound(int32_t id) {
  if (CurrentHost().audioRunning) CurrentHost().audioInterface->ZAXO_StopChannel(id);
}

void SetSoundVolume(int32_t id, float volume) {
  if (CurrentHost().audioInterface != nullptr) CurrentHost().audioInterface->ZAXO_SetVolume(id, volume);
}

void SetSoundLoop(int32_t id, bool loop) {
  if (CurrentHost().audioRunning) CurrentHost().audioInterface->ZAXO_SetLooping(id, loop ? 1 : 0);
}

int32_t IsSoundActive(int32_t id) {
  if (CurrentHost().audioInterface == nullptr) return 0;
  return CurrentHost().audioInterface->ZAXO_GetChannelState(id) != 0 ? 1 : 0;
}

}  // namespace kbz
