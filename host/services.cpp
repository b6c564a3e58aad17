// The services table handed to the game module, and the services that belong to the module interface itself:
// the sound forwarding, the library query, the file pass-throughs and the quit request.
#include "host/services.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/log.h"
#include "host/ext.h"
#include "host/host_context.h"
#include "host/input.h"
#include "platform/user_files.h"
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

namespace {

// Files opened for writing from the start ("w" modes) are written under a name of their own beside the
// file and put in its place when closed, so that a write that fails (a full disk) leaves the previous file
// as it was.
struct PendingFile {
  FILE* file;
  std::string target, temp;
};
struct PendingFiles {
  std::mutex mutex;
  std::vector<PendingFile> files;
  uint32_t counter = 0;
  // Files not closed through FileClose land at exit. Their FILE* is not touched here: the module may have
  // closed it with its own fclose (the same C library on Linux), and a second close would free it twice. The
  // file is only moved into place; one still open is then flushed by the C library's exit into the same
  // file. Where an open file cannot be moved (Windows), it stays under its temporary name and the previous
  // file is kept.
  ~PendingFiles() {
    for (const PendingFile& p : files) platform::ReplaceFileWith(p.temp.c_str(), p.target.c_str());
  }
};
PendingFiles g_pending;

}  // namespace

FILE* FileOpen(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  if (mode[0] != 'w') return std::fopen(path, mode);
  std::lock_guard<std::mutex> lock(g_pending.mutex);
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".kbz%u.tmp", g_pending.counter++);
  std::string temp = std::string(path) + suffix;
  FILE* file = std::fopen(temp.c_str(), mode);
  // A folder that takes no new file may still let the file itself be rewritten: then as before, in place.
  if (file == nullptr) return std::fopen(path, mode);
  g_pending.files.push_back({file, path, std::move(temp)});
  return file;
}

int32_t FileClose(FILE* file) {
  if (file == nullptr) return EOF;
  PendingFile pending{};
  {
    std::lock_guard<std::mutex> lock(g_pending.mutex);
    auto it = std::find_if(g_pending.files.begin(), g_pending.files.end(),
                           [file](const PendingFile& p) { return p.file == file; });
    if (it == g_pending.files.end()) return std::fclose(file);
    pending = std::move(*it);
    g_pending.files.erase(it);
  }
  bool ok = std::fflush(file) == 0 && std::ferror(file) == 0;
  int error = ok ? 0 : errno;
  if (std::fclose(file) != 0 && ok) ok = false, error = errno;
  if (ok && !platform::ReplaceFileWith(pending.temp.c_str(), pending.target.c_str())) ok = false, error = errno;
  if (ok) return 0;
  std::remove(pending.temp.c_str());
  LogPrintf("FileClose: '%s' not written (%s); the previous file is kept\n", pending.target.c_str(),
            std::strerror(error != 0 ? error : EIO));
  return EOF;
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
