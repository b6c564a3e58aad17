// Shared-library loading through the dynamic loader, always by explicit path.
#include "platform/library.h"

#include <dlfcn.h>

#include <cstring>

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

}  // namespace kbz::platform
