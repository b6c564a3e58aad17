// The backend table: the backends this build holds, in the order they are tried, and the choice among them.
// Each backend is a library of its own that defines its entry; the build says which are present (the
// KEBZO_BACKEND_* definitions are given to this file only).
#include <array>

#include "platform/backend.h"

namespace kbz::platform {

#if KEBZO_BACKEND_WEB
extern const BackendEntry kWebBackendEntry;
#endif
#if KEBZO_BACKEND_WIN32
extern const BackendEntry kWin32BackendEntry;
#endif
#if KEBZO_BACKEND_SDL
extern const BackendEntry kSdlBackendEntry;
#endif
extern const BackendEntry kHeadlessBackendEntry;

namespace {

// In a web page the web backend comes first. The native Windows backend comes first where it is built, then the SDL2
// backend: without --backend the first is the one that starts, and a machine without a display makes it fail loudly
// rather than fall back to the headless backend.
constexpr std::array kTable = {
#if KEBZO_BACKEND_WEB
    &kWebBackendEntry,
#endif
#if KEBZO_BACKEND_WIN32
    &kWin32BackendEntry,
#endif
#if KEBZO_BACKEND_SDL
    &kSdlBackendEntry,
#endif
    &kHeadlessBackendEntry,
};

}  // namespace

std::span<const BackendEntry* const> BackendTable() { return kTable; }

const BackendEntry* FindBackend(std::string_view name) {
  for (const BackendEntry* entry : kTable)
    if (name == entry->name) return entry;
  return nullptr;
}

const BackendEntry* ChooseBackend(const BackendOptions& options) {
  if (!options.name.empty()) return FindBackend(options.name);
  for (const BackendEntry* entry : kTable)
    if (entry->probe()) return entry;
  return nullptr;
}

std::string BackendNames() {
  std::string names;
  for (const BackendEntry* entry : kTable) {
    if (!names.empty()) names += ", ";
    names += entry->name;
  }
  return names;
}

std::string BackendFlag(const BackendEntry& entry) {
  if (entry.shortFlag != nullptr) return entry.shortFlag;
  return std::string("--backend ") + entry.name;
}

std::unique_ptr<Backend> CreateBackend(const BackendOptions& options, std::string* error) {
  const BackendEntry* entry = ChooseBackend(options);
  if (entry == nullptr) {
    if (error != nullptr) {
      *error = options.name.empty() ? "no platform backend can start"
                                    : "unknown backend '" + options.name + "' (available: " + BackendNames() + ")";
    }
    return nullptr;
  }
  return entry->create(options, error);
}

}  // namespace kbz::platform
