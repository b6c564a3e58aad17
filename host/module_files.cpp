// The module's files: FileOpen and FileClose, the per-user folder and the logged whole-file writes.
#include "host/module_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/log.h"
#include "host/host_context.h"
#include "platform/backend.h"
#include "platform/user_files.h"

namespace kbz {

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

bool ValidUserDirName(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const char* p = name; *p != '\0'; ++p) {
    const char c = *p;
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
                    c == '_' || c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

int32_t GetUserDir(const char* org, const char* app, char* buffer, int32_t capacity) {
  if (!ValidUserDirName(org) || !ValidUserDirName(app) || buffer == nullptr || capacity < 1) return -1;
  platform::Backend* backend = CurrentHost().backend;
  if (backend == nullptr) return -1;
  const std::string root = backend->UserDataRoot();
  std::string path;
  if (!platform::MakeUserFolder(root, org, app, &path)) {
    LogPrintf("GetUserDir: cannot make the per-user folder '%s/%s' under '%s'\n", org, app, root.c_str());
    return -1;
  }
  if (path.size() + 1 > static_cast<size_t>(capacity)) return -1;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<int32_t>(path.size());
}

int32_t WriteWholeFileLogged(const char* path, const void* data, int32_t count) {
  const int32_t result = platform::WriteWholeFile(path, data, count);
  if (result != 0 && path != nullptr && count >= 0 && (data != nullptr || count == 0)) {
    const int error = errno;
    LogPrintf("WriteWholeFile: '%s' not written (%s); the previous file is kept\n", path, std::strerror(error));
  }
  return result;
}

}  // namespace kbz
