// Scratch folders and running kebzo for end-to-end tests.
#include "support/run_host.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#if !defined(_WIN32)
// The parent's own environment, which Start copies into the child's; POSIX leaves declaring it to
// the program.
extern char** environ;
#endif

namespace kbz::test {

namespace fs = std::filesystem;

std::string BinDir() { return KEBZO_TEST_BIN_DIR; }
#if defined(_WIN32)
std::string KebzoPath() { return BinDir() + "/kebzo.exe"; }
#else
std::string KebzoPath() { return BinDir() + "/kebzo"; }
#endif
// The .dll suffix is used on every platform.
std::string TestModulePath(const std::string& name) { return BinDir() + "/test_modules/" + name + ".dll"; }
std::string SourceDir() { return KEBZO_TEST_SOURCE_DIR; }

#if defined(_WIN32)
// Each byte is widened to one wide character, and each result character is narrowed back to one
// byte, with no code page conversion. A failed call, or a full path of 4096 characters or more,
// returns the input unchanged.
std::string NativePath(const std::string& path) {
  wchar_t full[4096];
  std::wstring wide(path.begin(), path.end());
  const DWORD n = GetFullPathNameW(wide.c_str(), 4096, full, nullptr);
  if (n == 0 || n >= 4096) return path;
  return std::string(full, full + n);
}
#else
std::string NativePath(const std::string& path) { return path; }
#endif

// A missing file leaves the stream failed, so the insertion reads nothing and the result is empty.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Binary mode writes the bytes as given, with no LF to CR LF translation; an existing file is
// truncated.
void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

namespace {
#if defined(_WIN32)
unsigned long ProcessId() { return GetCurrentProcessId(); }

// The program writes its standard streams and its text files in text mode: lines end in CR LF on Windows.
std::string WithoutCarriageReturns(const std::string& text) {
  // Only a CR directly before an LF is dropped and a lone CR is kept, so "a\r\r\nb" becomes
  // "a\r\nb".
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out.push_back(text[i]);
  return out;
}
#else
long ProcessId() { return static_cast<long>(getpid()); }
#endif
}  // namespace

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  const fs::path base = fs::path(KEBZO_TEST_BIN_DIR).parent_path() / "test_tmp";
  fs::create_directories(base);
  for (;;) {
    // The process id keeps concurrent test binaries apart, and the shared atomic counter keeps
    // TempDirs within one process apart. When create_directory returns false for a taken name, the
    // next number is tried, e.g. t4242_0 then t4242_1.
    const fs::path candidate = base / ("t" + std::to_string(ProcessId()) + "_" + std::to_string(counter.fetch_add(1)));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate.string();
      break;
    }
  }
}

TempDir::~TempDir() {
  // Any value of the variable keeps the folder, even an empty one. Removal errors go into the
  // error code, so the destructor does not throw.
  if (std::getenv("KEBZO_KEEP_TEST_DIRS") != nullptr) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& content) const { WriteFile(File(name), content); }
std::string TempDir::Read(const std::string& name) const { return ReadFile(File(name)); }

std::string TempDir::ReadText(const std::string& name) const {
  const std::string raw = Read(name);
  // Each misplaced line end adds its own non-fatal failure with its offset, and the text is still
  // returned so the caller's checks run.
  for (size_t i = 0; i < raw.size(); ++i) {
#if defined(_WIN32)
    if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r')) ADD_FAILURE() << name << ": a line ends in LF alone at " << i;
#else
    if (raw[i] == '\r') ADD_FAILURE() << name << ": a CR at " << i;
#endif
  }
#if defined(_WIN32)
  return WithoutCarriageReturns(raw);
#else
  return raw;
#endif
}
bool TempDir::Exists(const std::string& name) const { return fs::exists(File(name)); }

void TempDir::AddImageDecoder() const {
  // Overwrites an earlier copy; with no error code passed, a missing source throws
  // filesystem_error out of the test.
  fs::copy_file(BinDir() + "/image_tool.dll", File("image_tool.dll"), fs::copy_options::overwrite_existing);
}

std::vector<std::string> RunResult::Lines() const {
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

#if defined(_WIN32)

namespace {

std::wstring Wide(const std::string& text, UINT codePage = CP_UTF8) {
  // The first call only measures the result and the second fills it; empty text returns early
  // because the measuring call cannot take zero characters.
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

// An environment value for the program: UTF-8 as it is; bytes that are not UTF-8 (a test's Latin-1 text) in
// the system's code page, which the program's getenv turns back into the same bytes.
std::wstring EnvironmentValue(const std::string& text) {
  // With MB_ERR_INVALID_CHARS the measuring call returns 0 on any invalid UTF-8 sequence, which
  // selects the ANSI code page instead.
  const bool utf8 = text.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                                        static_cast<int>(text.size()), nullptr, 0) > 0;
  return Wide(text, utf8 ? CP_UTF8 : CP_ACP);
}

std::string Narrow(const wchar_t* text, size_t length) {
  if (length == 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), narrow.data(), n, nullptr, nullptr);
  return narrow;
}

// One argument quoted the way the C runtime's command-line parser splits it again.
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
    } else if (c == L'"') {
      out.append(slashes * 2 + 1, L'\\');
      slashes = 0;
    } else {
      out.append(slashes, L'\\');
      slashes = 0;
    }
    if (c != L'\\') out.push_back(c);
  }
  out.append(slashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

// Reads the program's two pipes until it has ended and they are empty. The pipes' ends may outlive the
// program: under Wine, the desktop process that the first window of a prefix starts inherits the program's
// handles and runs for as long as the prefix's server, so reading to the end of the pipe could wait for that.
void DrainUntilExit(HANDLE process, HANDLE outPipe, HANDLE errPipe, std::string* out, std::string* err) {
  char buffer[16384];
  for (;;) {
    // This is taken before the reads, not after. Output written while a pass is reading is then
    // left to the next pass, instead of being counted as read by a pass that already saw the exit.
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    bool read = false;
    for (const auto& [pipe, text] : {std::pair{outPipe, out}, std::pair{errPipe, err}}) {
      DWORD available = 0;
      // PeekNamedPipe reports how much is waiting, so ReadFile only asks for bytes already there
      // and never blocks on a pipe a lingering process holds open. Each read takes at most 16384
      // bytes.
      while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        DWORD n = 0;
        const DWORD want = available < sizeof buffer ? available : static_cast<DWORD>(sizeof buffer);
        if (!::ReadFile(pipe, buffer, want, &n, nullptr) || n == 0) break;
        text->append(buffer, n);
        read = true;
      }
    }
    // Everything the program wrote is in the pipes once it has ended: a pass after that which finds nothing
    // has read it all.
    if (ended && !read) return;
    // When nothing was read, waits up to 2 ms for the exit before polling again; any read makes
    // the next pass start at once.
    if (!read) WaitForSingleObject(process, 2);
  }
}

RunResult Start(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                const std::map<std::string, std::string>& env, const std::vector<std::string>& unset) {
  RunResult result;
  // The environment block: the current one without the replaced and unset names, then the given ones.
  std::wstring block;
  if (wchar_t* current = GetEnvironmentStringsW()) {
    for (const wchar_t* e = current; *e != L'\0'; e += wcslen(e) + 1) {
      const std::string entry = Narrow(e, wcslen(e));
      // The search starts at 1 because some Windows entries begin with '=' (the per-drive current
      // directories), whose key would otherwise be empty.
      const size_t eq = entry.find('=', 1);
      const std::string key = entry.substr(0, eq);
      // An entry is kept only when its name is neither given in env nor listed in unset. The given
      // values are appended after this, so each overridden name appears once.
      if (env.count(key) == 0 && std::find(unset.begin(), unset.end(), key) == unset.end()) {
        block += e;
        block.push_back(L'\0');
      }
    }
    FreeEnvironmentStringsW(current);
  }
  for (const auto& [key, value] : env) {
    block += Wide(key + "=") + EnvironmentValue(value);
    block.push_back(L'\0');
  }
  // The block is a run of NUL-terminated entries closed by one more NUL.
  block.push_back(L'\0');
  std::wstring commandLine = Quoted(Wide(program));
  for (const std::string& arg : args) commandLine += L" " + Quoted(Wide(arg));

  // The pipes and NUL are created inheritable, and the two read ends are then made non-inheritable
  // so only the parent holds them.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0) || !CreatePipe(&errRead, &errWrite, &inherit, 0)) return result;
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  // Standard input is the NUL device, so a child that reads input gets end of file at once.
  HANDLE nul =
      CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  const std::wstring dir = Wide(workDir);
  const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                      block.data(), dir.c_str(), &startup, &process);
  // The parent closes its copies of the write ends even when the start failed, so the child is
  // left as their only holder.
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!started) {
    CloseHandle(outRead);
    CloseHandle(errRead);
    return result;
  }
  std::string out, err;
  DrainUntilExit(process.hProcess, outRead, errRead, &out, &err);
  result.out = WithoutCarriageReturns(out);
  result.err = WithoutCarriageReturns(err);
  CloseHandle(outRead);
  CloseHandle(errRead);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  // Exit codes above INT_MAX, as crash statuses are, come out negative through the cast.
  result.exitCode = static_cast<int>(code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return result;
}
}  // namespace

#else

namespace {

// Reads until end of file, which comes only once every holder of the write end has closed it. An
// interrupted read is retried; any other error ends the text.
std::string Drain(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  return text;
}

RunResult Start(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                const std::map<std::string, std::string>& env, const std::vector<std::string>& unset) {
  RunResult result;
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return result;
  // The environment and argument arrays are built before fork, so the child only makes system
  // calls. envp and argv point into envStrings and argStrings, which must live until execve.
  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    if (env.count(key) == 0 && std::find(unset.begin(), unset.end(), key) == unset.end()) envStrings.push_back(entry);
  }
  for (const auto& [key, value] : env) envStrings.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings = {program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    // The child points descriptors 1 and 2 at the write ends, then closes all four originals so it
    // keeps no read end and no duplicate write end.
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, 0);
    // 126 reports a working folder that could not be entered and 127 a failed execve. execve does
    // not search PATH, so program must be a path.
    if (chdir(workDir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // Unless the parent closes its write ends, Drain never sees end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  std::string err;
  // Standard error is drained on its own thread, so neither pipe can fill and stall the child
  // while the other is being read.
  std::thread errReader([&] { err = Drain(errPipe[0]); });
  result.out = Drain(outPipe[0]);
  errReader.join();
  result.err = err;
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by signal 11 gives 139; a status that is neither leaves exitCode at -1.
  if (WIFEXITED(status))
    result.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.exitCode = 128 + WTERMSIG(status);
  return result;
}
}  // namespace

#endif

RunResult RunKebzo(const std::vector<std::string>& args, const std::string& workDir,
                   const std::map<std::string, std::string>& env, const std::vector<std::string>& unset) {
  return Start(KebzoPath(), args, workDir, env, unset);
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                     const std::map<std::string, std::string>& env) {
  return Start(program, args, workDir, env, {});
}

}  // namespace kbz::test
