// Loading shared libraries (the game module and the image decoder module) by explicit path.
#pragma once

#include <cstdint>
#include <string>

namespace kbz::platform {

using LibraryHandle = void*;

// Loads a library. A name without a directory part is taken from the working directory ("./name"); the
// system's library search path is never used. Null on failure; *reason (when given) then holds the system
// loader's own explanation, which names the file or the missing dependency where the loader does.
LibraryHandle LoadLibrary(const char* path, std::string* reason = nullptr);
// Looks up an export by exact name; null when missing, with the loader's explanation in *reason.
void* FindSymbol(LibraryHandle library, const char* name, std::string* reason = nullptr);
void FreeLibrary(LibraryHandle library);
// The path LoadLibrary actually opens for a given name.
std::string LibraryPath(const char* path);
// The same path made absolute against the working directory, for messages.
std::string AbsoluteLibraryPath(const char* path);
// The process's working directory; empty when it cannot be read.
std::string WorkingDirectory();

// Where a loaded image (the program or a library) lies in memory: [start, end) covers its loaded segments;
// an address A inside it is A - base in the file's own numbering (what symbol tools take). Gathered at load
// time so that a fault can be placed later without asking the loader.
struct ImageRange {
  uintptr_t start = 0;
  uintptr_t end = 0;
  uintptr_t base = 0;
};
bool LibraryImageRange(LibraryHandle library, ImageRange* range);
// The same for the running program, with its file's absolute path.
bool ProgramImageRange(ImageRange* range, std::string* path);

}  // namespace kbz::platform
