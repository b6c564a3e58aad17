// The per-user folder and the logged whole-file writes.
#include "host/module_files.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "base/log.h"
#include "host/host_context.h"
#include "platform/backend.h"
#include "platform/user_files.h"

namespace kbz {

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
