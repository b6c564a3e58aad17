// Loading DLLs on Windows, always by absolute path: LoadLibraryExW with a search that covers the DLL's own
// folder and the system folders but never the program's folder, so that a prog.dll or image_tool.dll that
// lies beside kebzo.exe is not taken when the game folder has none. Paths reach the system as UTF-16;
// names and messages travel as UTF-8.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#include "platform/library.h"
#include "platform/windows_text.h"

namespace kbz::platform {

namespace {

// The private copies OpenLibraryCopy loaded, removed when closed.
struct PrivateCopy {
  LibraryHandle library;
  std::wstring path;
};
std::mutex g_copiesLock;
std::vector<PrivateCopy> g_copies;

bool HasDirectoryPart(const char* path) { return std::strpbrk(path, "/\\:") != nullptr; }

// The module's image: the loaded headers give its size.
bool ImageOf(HMODULE module, ImageRange* range) {
  if (module == nullptr || range == nullptr) return false;
  const auto base = reinterpret_cast<uintptr_t>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + static_cast<uintptr_t>(dos->e_lfanew));
  if (nt->Signature != IMAGE_NT_SIGNATURE) return false;
  range->start = base;
  range->end = base + nt->OptionalHeader.SizeOfImage;
  // Addresses in the file's own numbering are relative to the image base the file asks for.
  range->base = base - static_cast<uintptr_t>(nt->OptionalHeader.ImageBase);
  return true;
}

std::wstring FullPathW(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  const DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0) return wide;
  std::wstring full(need, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return wide;
  full.resize(got);
  return full;
}

LibraryHandle Load(const std::wstring& full, std::string* reason) {
  // Errors reach the caller as text, never as a system dialog box.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module =
      LoadLibraryExW(full.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  const DWORD error = GetLastError();
  SetErrorMode(oldMode);
  if (module == nullptr && reason != nullptr) {
    *reason = SystemErrorText(error);
    // Some texts name the file as an insert ("%1 is not a valid Win32 application").
    const std::string name = Utf8FromWide(full);
    for (size_t at = reason->find("%1"); at != std::string::npos; at = reason->find("%1", at + name.size()))
      reason->replace(at, 2, name);
  }
  return reinterpret_cast<LibraryHandle>(module);
}

}  // namespace

std::string LibraryPath(const char* path) {
  if (path == nullptr) return {};
  if (HasDirectoryPart(path)) return path;
  return std::string(".\\") + path;
}

std::string WorkingDirectory() {
  const DWORD need = GetCurrentDirectoryW(0, nullptr);
  if (need == 0) return {};
  std::wstring dir(need, L'\0');
  const DWORD got = GetCurrentDirectoryW(need, dir.data());
  if (got == 0 || got >= need) return {};
  dir.resize(got);
  return Utf8FromWide(dir);
}

std::string AbsoluteLibraryPath(const char* path) {
  const std::string name = LibraryPath(path);
  if (name.empty()) return name;
  return Utf8FromWide(FullPathW(name));
}

LibraryHandle OpenLibrary(const char* path, std::string* reason) {
  if (path == nullptr || *path == '\0') {
    if (reason != nullptr) *reason = "no file name given";
    return nullptr;
  }
  return Load(FullPathW(LibraryPath(path)), reason);
}

void* FindSymbol(LibraryHandle library, const char* name, std::string* reason) {
  if (library == nullptr || name == nullptr) {
    if (reason != nullptr) *reason = "no library";
    return nullptr;
  }
  FARPROC symbol = GetProcAddress(reinterpret_cast<HMODULE>(library), name);
  if (symbol == nullptr && reason != nullptr) *reason = SystemErrorText(GetLastError());
  return reinterpret_cast<void*>(symbol);
}

bool LibraryImageRange(LibraryHandle library, ImageRange* range) {
  return ImageOf(reinterpret_cast<HMODULE>(library), range);
}

bool ProgramImageRange(ImageRange* range, std::string* path) {
  if (range == nullptr) return false;
  if (path != nullptr) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
      const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (n == 0) {
        *path = "kebzo.exe";
        break;
      }
      if (n < buffer.size()) {
        *path = Utf8FromWide(std::wstring(buffer.data(), n));
        break;
      }
      if (buffer.size() >= 32768) {
        *path = "kebzo.exe";
        break;
      }
      buffer.resize(buffer.size() * 2);
    }
  }
  return ImageOf(GetModuleHandleW(nullptr), range);
}

void CloseLibrary(LibraryHandle library) {
  if (library == nullptr) return;
  FreeLibrary(reinterpret_cast<HMODULE>(library));
  std::wstring copy;
  {
    std::lock_guard<std::mutex> hold(g_copiesLock);
    for (auto it = g_copies.begin(); it != g_copies.end(); ++it)
      if (it->library == library) {
        copy = it->path;
        g_copies.erase(it);
        break;
      }
  }
  if (!copy.empty()) DeleteFileW(copy.c_str());
}

LibraryHandle OpenLibraryCopy(const char* path, std::string* error) {
  if (path == nullptr || *path == '\0') {
    *error = "no file name";
    return nullptr;
  }
  const std::string full = LibraryPath(path);
  const std::wstring source = FullPathW(full);
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) {
    *error = "cannot find the temporary folder";
    return nullptr;
  }
  // A name of our own in the temporary folder; the copy keeps the .dll ending the loader expects.
  static LONG counter = 0;
  LibraryHandle library = nullptr;
  std::wstring copy;
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t name[64];
    std::swprintf(name, 64, L"kebzo-module-%lu-%ld.dll", static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<long>(InterlockedIncrement(&counter)));
    copy = std::wstring(folder) + name;
    if (CopyFileW(source.c_str(), copy.c_str(), TRUE)) break;
    const DWORD why = GetLastError();
    copy.clear();
    if (why != ERROR_FILE_EXISTS && why != ERROR_ALREADY_EXISTS) {
      *error = "cannot read '" + full + "': " + SystemErrorText(why);
      return nullptr;
    }
  }
  if (copy.empty()) {
    *error = "cannot make a private copy in the temporary folder";
    return nullptr;
  }
  library = Load(copy, error);
  if (library == nullptr) {
    DeleteFileW(copy.c_str());
    return nullptr;
  }
  // A loaded DLL cannot be deleted on Windows: the copy goes when the library is closed.
  std::lock_guard<std::mutex> hold(g_copiesLock);
  g_copies.push_back({library, copy});
  return library;
}

bool ReadFileStamp(const char* path, FileStamp* stamp) {
  if (path == nullptr || *path == '\0') return false;
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!GetFileAttributesExW(FullPathW(LibraryPath(path)).c_str(), GetFileExInfoStandard, &info)) return false;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  stamp->size = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  // 100-nanosecond units.
  const uint64_t written =
      (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  stamp->modifiedNs = static_cast<int64_t>(written) * 100;
  return true;
}

}  // namespace kbz::platform
