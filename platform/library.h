// Loading shared libraries (the game module and the image decoder module) by explicit path.
#pragma once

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

}  // namespace kbz::platform
