// The module's files: fopen and fclose with writes that replace a file only once written whole, the per-user
// folder (GetUserDir), and whole-file writes that say in the log why a write failed.
#pragma once

#include <cstdint>
#include <cstdio>

namespace kbz {

// fopen and fclose for the module (the services table's); null arguments give null and EOF. A file opened
// for writing from the start ("w" modes) replaces the previous one only when FileClose wrote it whole.
FILE* FileOpen(const char* path, const char* mode);
int32_t FileClose(FILE* file);

// The per-user folder <root>/<org>/<app>/ (the backend's UserDataRoot), made when missing; its path with a
// trailing separator goes into buffer. The path's length, or -1 (bad names, no room, cannot be made).
int32_t GetUserDir(const char* org, const char* app, char* buffer, int32_t capacity);
// A name GetUserDir accepts: not empty, letters, digits, space, '_', '.', '-' only, not "." or "..".
bool ValidUserDirName(const char* name);

// platform::WriteWholeFile, with a log line when a write of valid arguments fails.
int32_t WriteWholeFileLogged(const char* path, const void* data, int32_t count);

}  // namespace kbz
