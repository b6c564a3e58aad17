// The services table handed to the game module, and the services that belong to the module interface itself:
// the sound forwarding, the library query, the file pass-throughs and the quit request.
#include "host/services.h"

#include <cstring>

#include "host/host_state.h"
#include "host/input.h"
#include "host/log.h"
#include "render/render.h"
#include "resources/resources.h"
#include "video/video.h"

namespace kbz {

namespace {
ServicesTable g_services;
}  // namespace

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

// The sound services test audio in one of two ways (host_state.h). Playing, stopping and looping need a
// running mixer (audioRunning). Master volume, channel volume and the playing test need only the mixer's
// interface, and so still forward when the mixer failed to start: it then has no channels and they do nothing.
void SetMasterVolume(float volume) {
  if (g_host.audioInterface != nullptr) g_host.audioInterface->ZAXO_SetMasterVolume(volume);
}

int32_t StartSound(SoundEntry* sound, float volume, float pan) {
  if (!g_host.audioRunning || sound == nullptr) return -1;
  return g_host.audioInterface->ZAXO_PlaySample(sound->sample, volume, pan, 0);
}

void StopSound(int32_t id) {
  if (g_host.audioRunning) g_host.audioInterface->ZAXO_StopChannel(id);
}

void SetSoundVolume(int32_t id, float volume) {
  if (g_host.audioInterface != nullptr) g_host.audioInterface->ZAXO_SetVolume(id, volume);
}

void SetSoundLoop(int32_t id, bool loop) {
  if (g_host.audioRunning) g_host.audioInterface->ZAXO_SetLooping(id, loop ? 1 : 0);
}

int32_t IsSoundActive(int32_t id) {
  if (g_host.audioInterface == nullptr) return 0;
  return g_host.audioInterface->ZAXO_GetChannelState(id) != 0 ? 1 : 0;
}

}  // namespace kbz
