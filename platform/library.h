// Loading shared libraries (the game module and the image decoder module) by explicit path, from a private
// copy when the original must stay free to be overwritten, and the file stamp a watcher compares.
#pragma once

#include <cstdint>
#include <string>

namespace kbz::platform {

using LibraryHandle = void*;

// Loads a library. A name without a directory part is taken from the working directory ("./name"); the
// system's library search path is never used. Null on failure; *reason (when given) then holds the system
// loader's own explanation, which names the file or the missing dependency where the loader does.
LibraryHandle OpenLibrary(const char* path, std::string* reason = nullptr);
// Looks up an export by exact name; null when missing, with the loader's explanation in *reason.
void* FindSymbol(LibraryHandle library, const char* name, std::string* reason = nullptr);
void CloseLibrary(LibraryHandle library);
// The path OpenLibrary actually opens for a given name.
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

// Loads a private copy of the library file (made in the temporary folder and removed once loaded), so that
// the original can be overwritten or deleted while the library runs. Null on failure, with the reason in
// *error.
LibraryHandle OpenLibraryCopy(const char* path, std::string* error);

// What tells one build of a file from the next: its size and modification time.
struct FileStamp {
  int64_t size = -1;
  int64_t modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};
// The file's stamp (the name resolved as OpenLibrary resolves it); false when there is no such file.
bool ReadFileStamp(const char* path, FileStamp* stamp);

// Whether the library file is whole: an ELF or PE file at least as long as its headers say (its header
// tables and every segment or section), so that a build still being written is not loaded. Other files
// count as whole (loading them says what is wrong), except one too short to tell. *size is the file's size
// and *needed what its headers ask for (-1 when unknown); false also when the file cannot be opened.
bool LibraryFileComplete(const std::string& path, int64_t* size, int64_t* needed);

}  // namespace kbz::platform
