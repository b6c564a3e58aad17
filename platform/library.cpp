// Shared-library loading through the dynamic loader, always by explicit path.
#include "platform/library.h"

#include <dlfcn.h>
#include <fcntl.h>
#if !defined(__EMSCRIPTEN__)
#include <link.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kbz::platform {

namespace {

#if !defined(__EMSCRIPTEN__)
// Carries the query into the dl_iterate_phdr callback and the result back out. range is written
// only when found becomes true.
struct RangeSearch {
  bool program = false;        // the first object: the program itself
  uintptr_t base = 0;          // else the library's load bias
  const char* name = nullptr;  // and its name as the loader keeps it
  ImageRange* range = nullptr;
  bool found = false;
};

// This runs once per loaded object, and returning 1 stops the iteration. A library must match both
// its load bias and its name. The range spans the lowest to the highest PT_LOAD byte, gaps
// included: segments at vaddr 0 (size 0x1000) and 0x3000 (size 0x500) with bias B give [B,
// B+0x3500).
int VisitImage(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<RangeSearch*>(data);
  const bool match = search->program || (info->dlpi_addr == search->base && info->dlpi_name != nullptr &&
                                         search->name != nullptr && std::strcmp(info->dlpi_name, search->name) == 0);
  if (!match) return 0;
  uintptr_t low = UINTPTR_MAX, high = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    low = std::min<uintptr_t>(low, info->dlpi_addr + segment.p_vaddr);
    high = std::max<uintptr_t>(high, info->dlpi_addr + segment.p_vaddr + segment.p_memsz);
  }
  // When no loadable segment is present, the range is left untouched and the search moves on to
  // the next object.
  if (high <= low) return 0;
  search->range->start = low;
  search->range->end = high;
  search->range->base = info->dlpi_addr;
  search->found = true;
  return 1;
}
#endif

// dlerror() reports the last failure once and then clears it.
void TakeLoaderError(std::string* reason, const char* fallback) {
  // This must follow the failing loader call directly, before any other loader call replaces or
  // clears the text.
  const char* text = dlerror();
  if (reason != nullptr) *reason = text != nullptr ? text : fallback;
}

}  // namespace

// Any slash counts as a directory part, so "lib/x.so" stays as it is. A bare name gets "./", which
// keeps dlopen from searching the library path.
std::string LibraryPath(const char* path) {
  if (path == nullptr) return {};
  if (std::strchr(path, '/') != nullptr) return path;
  return std::string("./") + path;
}

// The buffer doubles from 256 bytes while getcwd reports ERANGE. Once it has reached 1 MiB, or on
// any other error, the result is empty.
std::string WorkingDirectory() {
  std::vector<char> buffer(256);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
    if (errno != ERANGE || buffer.size() >= (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

// Traced: "game.so" with working directory /work becomes "./game.so", then "game.so", then
// "/work/game.so". At the root it becomes "/game.so", not "//game.so". When the directory cannot
// be read, the path stays relative.
std::string AbsoluteLibraryPath(const char* path) {
  std::string full = LibraryPath(path);
  if (full.empty() || full[0] == '/') return full;
  if (full.rfind("./", 0) == 0) full.erase(0, 2);
  const std::string dir = WorkingDirectory();
  if (dir.empty()) return full;
  return dir == "/" ? "/" + full : dir + "/" + full;
}

LibraryHandle OpenLibrary(const char* path, std::string* reason) {
  if (path == nullptr || *path == '\0') {
    if (reason != nullptr) *reason = "no file name given";
    return nullptr;
  }
  const std::string full = LibraryPath(path);
  // Clearing dlerror first ties any reported text to this dlopen. RTLD_NOW makes unresolved
  // symbols fail here rather than at first call. RTLD_LOCAL keeps this library's symbols from
  // resolving those of later libraries.
  dlerror();
  LibraryHandle library = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) TakeLoaderError(reason, "the dynamic loader gave no reason");
  return library;
}

void* FindSymbol(LibraryHandle library, const char* name, std::string* reason) {
  if (library == nullptr || name == nullptr) {
    if (reason != nullptr) *reason = "no library";
    return nullptr;
  }
  // A null result with no pending loader error falls back to the fixed text.
  dlerror();
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) TakeLoaderError(reason, "the export is null");
  return symbol;
}

#if defined(__EMSCRIPTEN__)
// A WebAssembly module has no range of addresses of its own that the loader could report: its code is not in
// memory, and its data lies anywhere in the one memory. The crash report then names no module by address.
bool LibraryImageRange(LibraryHandle, ImageRange*) { return false; }

bool ProgramImageRange(ImageRange*, std::string* path) {
  if (path != nullptr) *path = "kebzo";
  return false;
}
#else
// dlinfo supplies the library's link_map. Its l_addr and l_name identify the same object among
// those dl_iterate_phdr visits.
bool LibraryImageRange(LibraryHandle library, ImageRange* range) {
  link_map* map = nullptr;
  if (library == nullptr || range == nullptr || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
    return false;
  RangeSearch search;
  search.base = map->l_addr;
  search.name = map->l_name;
  search.range = range;
  dl_iterate_phdr(VisitImage, &search);
  return search.found;
}

bool ProgramImageRange(ImageRange* range, std::string* path) {
  if (range == nullptr) return false;
  RangeSearch search;
  search.program = true;
  search.range = range;
  dl_iterate_phdr(VisitImage, &search);
  if (path != nullptr) {
    std::vector<char> buffer(4096);
    // readlink writes no terminator, so only its returned length is used. The path is filled even
    // when no range was found.
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    *path = n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string("kebzo");
  }
  return search.found;
}
#endif

void CloseLibrary(LibraryHandle library) {
  if (library != nullptr) dlclose(library);
}

namespace {

// Copies from into the open descriptor to; false on any read or write error.
bool CopyInto(const std::string& from, int to) {
  // O_CLOEXEC keeps the descriptor out of child processes. The inner loop handles short writes,
  // and a write returning 0 counts as failure so it cannot spin.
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

LibraryHandle OpenLibraryCopy(const char* path, std::string* error) {
  if (path == nullptr || *path == '\0') {
    *error = "no file name";
    return nullptr;
  }
  const std::string full = LibraryPath(path);
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR is treated as unset.
  std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kebzo-module-XXXXXX";
  // mkstemp replaces the X's with a unique name and creates the file, so concurrent runs get
  // separate copies.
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
  } else if (int64_t size = 0, needed = 0; !LibraryFileComplete(name, &size, &needed)) {
    // Copied while a build was still writing it: mapping it would fault on the missing pages.
    *error = "'" + full + "' is incomplete (" + std::to_string(size) + " of " + std::to_string(needed) + " bytes)";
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
  // Once the copy is past mkstemp it is removed on every path. A loaded library stays mapped after
  // its file is unlinked.
  unlink(name.c_str());
  return library;
}

bool ReadFileStamp(const char* path, FileStamp* stamp) {
  if (path == nullptr || *path == '\0') return false;
  struct stat info {};
  if (stat(LibraryPath(path).c_str(), &info) != 0) return false;
  stamp->size = static_cast<int64_t>(info.st_size);
  // Seconds and nanoseconds are combined into one count: 12 s and 5 ns give 12000000005.
  stamp->modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}

}  // namespace kbz::platform
