// Files of a game's own on the user's machine: the per-user data folder, and whole-file reads and atomic
// whole-file writes by UTF-8 path. Shared by every backend on the same system (POSIX or Windows); the core
// reaches the data folder through Backend::UserDataRoot and calls the rest directly.
#pragma once

#include <cstdint>
#include <string>

namespace kbz::platform {

// The system's separator between folder names ('/' or '\\').
char PathSeparator();

// The system's folder for per-user application data, UTF-8, ending in the separator; empty when unknown.
// POSIX: $XDG_DATA_HOME/ when set to an absolute path, else $HOME/.local/share/. Windows: the roaming
// application data folder (FOLDERID_RoamingAppData).
std::string SystemUserDataRoot();

// Creates root (and any missing parent), then root/org and root/org/app, and stores the result with a
// trailing separator in *path. org and app must already be checked names (no separators, not "." or "..").
// False when a folder cannot be made or a part of the path is not a folder.
bool MakeUserFolder(const std::string& root, const std::string& org, const std::string& app, std::string* path);

// The whole file: its size in bytes; with buffer null and capacity 0 only the size. -1 when it cannot be
// opened or read, is not a regular file, is larger than capacity or than INT32_MAX bytes.
int32_t ReadWholeFile(const char* utf8Path, void* buffer, int32_t capacity);

// Replaces the file with count bytes atomically: they are written to a new file beside it, flushed, and
// the new file is renamed over the old one, so that readers see the old content or the new, never a part.
// 0, or -1 with the old file untouched and no temporary file left.
// On failure errno says why.
int32_t WriteWholeFile(const char* utf8Path, const void* data, int32_t count);

// Renames a file over another (replacing it in one step), the names as the C library's fopen takes them.
// False with errno set on failure.
bool ReplaceFileWith(const char* from, const char* to);

}  // namespace kbz::platform
