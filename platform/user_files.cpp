// The per-user data folder and whole-file reads and atomic writes, for POSIX systems and Windows.
#include "platform/user_files.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
// <windows.h> first: the others need its definitions.
#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace kbz::platform {

namespace {

// Tells the temporary files of concurrent writes in one process apart.
std::atomic<uint32_t> g_tempCounter{0};

// On Windows either slash counts as a folder boundary, because Win32 paths may mix them;
// PathSeparator still writes only the backslash.
bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

// An empty path stays empty rather than becoming a lone separator, which would name the filesystem
// root; a path ending in either slash kind is returned as it is.
std::string WithSeparator(std::string path) {
  if (!path.empty() && !IsSeparator(path.back())) path.push_back(PathSeparator());
  return path;
}

#ifdef _WIN32

// UTF-8 to UTF-16; false for malformed UTF-8.
bool Wide(const char* utf8, std::wstring* out) {
  out->clear();
  if (utf8[0] == '\0') return true;
  // The first call, with no buffer, returns the length including the terminating zero, because -1
  // marks the input as zero-terminated; for "ab" n is 3, the second call fills three wide
  // characters and the resize below drops the zero.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
  if (n <= 0) return false;
  out->resize(static_cast<size_t>(n));
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, out->data(), n) != n) return false;
  out->resize(static_cast<size_t>(n - 1));  // without the terminating zero
  return true;
}

// Uses the same two-call scheme as Wide in the other direction; WC_ERR_INVALID_CHARS makes
// unpaired surrogates fail instead of becoming replacement characters.
bool Utf8(const wchar_t* wide, std::string* out) {
  out->clear();
  const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  out->resize(static_cast<size_t>(n));
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, out->data(), n, nullptr, nullptr) != n) return false;
  out->resize(static_cast<size_t>(n - 1));
  return true;
}

bool IsFolder(const std::string& path) {
  std::wstring w;
  // A path that is not valid UTF-8 counts as no folder, so MakeFolders reports failure for it.
  if (!Wide(path.c_str(), &w)) return false;
  const DWORD attributes = GetFileAttributesW(w.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void MakeOneFolder(const std::string& path) {
  std::wstring w;
  // The CreateDirectoryW result is ignored; MakeFolders decides by checking the final path.
  if (Wide(path.c_str(), &w) && !w.empty()) CreateDirectoryW(w.c_str(), nullptr);
}

#else

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void MakeOneFolder(const std::string& path) {
  // The process umask narrows the 0777 mode.
  if (!path.empty()) mkdir(path.c_str(), 0777);
}

#endif

// Creates every folder of the path from the top down. Failures on the way (a drive or share prefix, a
// folder that exists) are ignored: only whether the whole path ends up a folder counts.
bool MakeFolders(const std::string& path) {
  // Each separator that follows a non-separator ends a prefix to create; starting at i = 1 skips a
  // leading root slash. For "/a/b/c" this makes "/a" and "/a/b", then the call below makes
  // "/a/b/c"; a doubled "//" yields only one prefix.
  for (size_t i = 1; i < path.size(); ++i)
    if (IsSeparator(path[i]) && !IsSeparator(path[i - 1])) MakeOneFolder(path.substr(0, i));
  MakeOneFolder(path);
  return IsFolder(path);
}

}  // namespace

char PathSeparator() {
#ifdef _WIN32
  return '\\';
#else
  return '/';
#endif
}

std::string SystemUserDataRoot() {
#ifdef _WIN32
  PWSTR folder = nullptr;
  std::string path;
  // KF_FLAG_CREATE has the shell create the folder if it is missing.
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &folder);
  const bool ok = SUCCEEDED(hr) && folder != nullptr && Utf8(folder, &path) && !path.empty();
  // The shell allocated folder; it is freed on every path, and freeing null does nothing.
  CoTaskMemFree(folder);
  return ok ? WithSeparator(path) : std::string();
#else
  const char* data = std::getenv("XDG_DATA_HOME");
  // Only an absolute XDG_DATA_HOME is used; a relative or empty one falls back to HOME, and a
  // missing or relative HOME gives no root at all.
  if (data != nullptr && data[0] == '/') return WithSeparator(data);
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  return WithSeparator(home) + ".local/share/";
#endif
}

bool MakeUserFolder(const std::string& root, const std::string& org, const std::string& app, std::string* path) {
  // Empty parts are refused, so the result never names root or root/org itself.
  if (root.empty() || org.empty() || app.empty()) return false;
  const std::string folder = WithSeparator(root) + org + PathSeparator() + app;
  // MakeFolders also creates root and any parent of it that is missing.
  if (!MakeFolders(folder)) return false;
  *path = folder + PathSeparator();
  return true;
}

#ifdef _WIN32

int32_t ReadWholeFile(const char* utf8Path, void* buffer, int32_t capacity) {
  std::wstring path;
  // A null buffer is accepted only with capacity 0, the size-only query; a non-null buffer with
  // capacity 0 reads only an empty file.
  if (utf8Path == nullptr || utf8Path[0] == '\0' || capacity < 0 || (buffer == nullptr && capacity != 0) ||
      !Wide(utf8Path, &path))
    return -1;
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER size;
  int32_t result = -1;
  // FILE_TYPE_DISK refuses pipes and character devices, and the size must fit the int32_t result.
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart >= 0 &&
      size.QuadPart <= INT32_MAX) {
    const auto n = static_cast<int32_t>(size.QuadPart);
    if (buffer == nullptr) {
      result = n;
    } else if (n <= capacity) {
      // For n == 0 the data read is skipped; the one-byte probe must then read 0 bytes (end of
      // file), otherwise the result stays -1.
      DWORD got = 0;
      char probe = 0;
      DWORD extra = 0;
      // The whole file, and nothing after it (a file that grew since its size was read does not fit).
      if ((n == 0 || (ReadFile(file, buffer, static_cast<DWORD>(n), &got, nullptr) && got == static_cast<DWORD>(n))) &&
          ReadFile(file, &probe, 1, &extra, nullptr) && extra == 0)
        result = n;
    }
  }
  CloseHandle(file);
  return result;
}

int32_t WriteWholeFile(const char* utf8Path, const void* data, int32_t count) {
  std::wstring path;
  if (utf8Path == nullptr || utf8Path[0] == '\0' || count < 0 || (data == nullptr && count != 0) ||
      !Wide(utf8Path, &path))
    return -1;
  wchar_t suffix[64];
  // The temporary name is the path plus ".tmp<pid>.<counter>", so writers in different processes
  // or threads never share one, and CREATE_NEW fails rather than reuse an existing file.
  _snwprintf(suffix, sizeof suffix / sizeof suffix[0], L".tmp%lu.%lu",
             static_cast<unsigned long>(GetCurrentProcessId()), static_cast<unsigned long>(g_tempCounter.fetch_add(1)));
  // _snwprintf leaves no terminator when it truncates, so one is forced.
  suffix[sizeof suffix / sizeof suffix[0] - 1] = L'\0';
  const std::wstring temp = path + suffix;
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  DWORD written = 0;
  bool ok = count == 0 || (WriteFile(file, data, static_cast<DWORD>(count), &written, nullptr) &&
                           written == static_cast<DWORD>(count));
  // Flushing before the rename puts the data on disk before the name points at it.
  ok = ok && FlushFileBuffers(file);
  // CloseHandle is written first so it runs even after a failure.
  ok = CloseHandle(file) && ok;
  ok = ok && MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileW(temp.c_str());
  return ok ? 0 : -1;
}

bool ReplaceFileWith(const char* from, const char* to) {
  // The names as the C library's fopen took them (the ANSI code page).
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  // Access denied becomes EACCES; every other failure becomes EIO.
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
}

#else

int32_t ReadWholeFile(const char* utf8Path, void* buffer, int32_t capacity) {
  if (utf8Path == nullptr || utf8Path[0] == '\0' || capacity < 0 || (buffer == nullptr && capacity != 0)) return -1;
  // Non-blocking, so that opening a FIFO does not wait for a writer (it is then refused as no regular file).
  const int fd = open(utf8Path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  int32_t result = -1;
  struct stat st;
  // S_ISREG refuses FIFOs, devices and folders, and the size must fit the int32_t result.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 && st.st_size <= INT32_MAX) {
    const auto n = static_cast<int32_t>(st.st_size);
    if (buffer == nullptr) {
      result = n;
    } else if (n <= capacity) {
      // Reads up to capacity + 1 bytes: a file that grew beyond the buffer since fstat is refused, one that
      // shrank gives what it holds now.
      auto* out = static_cast<char*>(buffer);
      int64_t got = 0;
      bool failed = false;
      for (;;) {
        char probe = 0;
        // Once capacity bytes are in, reads go to a one-byte probe, and any byte there fails the
        // read. With capacity 10 and a 4-byte file, the reads give 4 and then 0, so the result is
        // 4. With a file that grew to 12 bytes, the reads give 10 and then 1 probe byte, so the
        // result is -1.
        char* at = got < capacity ? out + got : &probe;
        const size_t want = got < capacity ? static_cast<size_t>(capacity - got) : 1;
        const ssize_t r = read(fd, at, want);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 || (r > 0 && got >= capacity)) {
          failed = true;
          break;
        }
        if (r == 0) break;
        got += r;
      }
      // got never exceeds capacity, so the cast fits.
      if (!failed) result = static_cast<int32_t>(got);
    }
  }
  close(fd);
  return result;
}

int32_t WriteWholeFile(const char* utf8Path, const void* data, int32_t count) {
  if (utf8Path == nullptr || utf8Path[0] == '\0' || count < 0 || (data == nullptr && count != 0)) return -1;
  const std::string path = utf8Path;
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".tmp%ld.%lu", static_cast<long>(getpid()),
                static_cast<unsigned long>(g_tempCounter.fetch_add(1)));
  const std::string temp = path + suffix;
  // O_EXCL refuses an existing temporary file. The new file's permissions come from 0666 and the
  // umask, not from the file it replaces.
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  const auto* p = static_cast<const char*>(data);
  int64_t done = 0;
  bool ok = true;
  while (ok && done < count) {
    const ssize_t w = write(fd, p + done, static_cast<size_t>(count - done));
    if (w < 0 && errno == EINTR) continue;
    // A write that returns 0 is treated as failure so the loop cannot spin.
    if (w <= 0)
      ok = false;
    else
      done += w;
  }
  ok = ok && fsync(fd) == 0;
  // errno is saved before close and unlink can overwrite it.
  int error = ok ? 0 : errno;
  // close is checked because it can report a write error that was deferred.
  if (close(fd) != 0 && ok) ok = false, error = errno;
  // The temporary file sits beside the target, so rename stays within one filesystem and replaces
  // the target in one step.
  if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = false, error = errno;
  if (!ok) {
    unlink(temp.c_str());
    errno = error;  // why, for the caller's message
  }
  return ok ? 0 : -1;
}

// rename sets errno itself on failure.
bool ReplaceFileWith(const char* from, const char* to) { return rename(from, to) == 0; }

#endif

}  // namespace kbz::platform
