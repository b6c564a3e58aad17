// Shared-library loading through the dynamic loader, always by explicit path.
#include "platform/library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace kbz::platform {

std::string LibraryPath(const char* path) {
  if (path == nullptr) return {};
  if (std::strchr(path, '/') != nullptr) return path;
  return std::string("./") + path;
}

LibraryHandle LoadLibrary(const char* path) {
  if (path == nullptr || *path == '\0') return nullptr;
  const std::string full = LibraryPath(path);
  return dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindSymbol(LibraryHandle library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return dlsym(library, name);
}

void FreeLibrary(LibraryHandle library) {
  if (library != nullptr) dlclose(library);
}

namespace {

// Copies from into the open descriptor to; false on any read or write error.
bool CopyInto(const std::string& from, int to) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (;;) {
    const ssize_t n = read(in, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      ok = false;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(to, buffer.data() + done, static_cast<size_t>(n - done));
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  close(in);
  return ok;
}

}  // namespace

LibraryHandle LoadLibraryCopy(const char* path, std::string* error) {
  if (path == nullptr || *path == '\0') {
    *error = "no file name";
    return nullptr;
  }
  const std::string full = LibraryPath(path);
  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kebzo-module-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    *error = "cannot make a private copy in the temporary folder";
    return nullptr;
  }
  const bool copied = CopyInto(full, fd);
  close(fd);
  LibraryHandle library = nullptr;
  if (!copied) {
    *error = "cannot read '" + full + "'";
  } else {
    library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* reason = dlerror();
      *error = reason != nullptr ? reason : "not a loadable library";
      // The copy's name changes from run to run: name the original instead.
      for (size_t at = error->find(name); at != std::string::npos; at = error->find(name, at + full.size()))
        error->replace(at, name.size(), full);
    }
  }
  unlink(name.c_str());
  return library;
}

bool ReadFileStamp(const char* path, FileStamp* stamp) {
  if (path == nullptr || *path == '\0') return false;
  struct stat info {};
  if (stat(LibraryPath(path).c_str(), &info) != 0) return false;
  stamp->size = static_cast<int64_t>(info.st_size);
  stamp->modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}

}  // namespace kbz::platform
