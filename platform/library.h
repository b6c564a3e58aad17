// Loading shared libraries (the game module and the image decoder module) by explicit path, from a private
// copy when the original must stay free to be overwritten, and the file stamp a watcher compares.
#pragma once

#include <cstdint>
#include <string>

namespace kbz::platform {

using LibraryHandle = void*;

// Loads a library. A name without a directory part is taken from the working directory ("./name"); the
// system's library search path is never used. Null on failure.
LibraryHandle LoadLibrary(const char* path);
// Looks up an export by exact name; null when missing.
void* FindSymbol(LibraryHandle library, const char* name);
void FreeLibrary(LibraryHandle library);
// The path LoadLibrary actually opens for a given name.
std::string LibraryPath(const char* path);

// Loads a private copy of the library file (made in the temporary folder and removed once loaded), so that
// the original can be overwritten or deleted while the library runs. Null on failure, with the reason in
// *error.
LibraryHandle LoadLibraryCopy(const char* path, std::string* error);

// What tells one build of a file from the next: its size and modification time.
struct FileStamp {
  int64_t size = -1;
  int64_t modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};
// The file's stamp (the name resolved as LoadLibrary resolves it); false when there is no such file.
bool ReadFileStamp(const char* path, FileStamp* stamp);

}  // namespace kbz::platform
