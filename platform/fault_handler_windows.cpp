// The fault handler on Windows: an unhandled-exception filter for the processor's faults and the C runtime's
// SIGABRT (abort() never reaches the filter), the host's reporter, the display mode put back, the process
// ended. The report names a fault by the C runtime's signal that stands for it, so it reads as on Linux:
// an access violation is SIGSEGV, an integer or float fault SIGFPE, an illegal or privileged instruction
// SIGILL; an exception without such a signal is named by its code. What it shares with the Linux handler is in
// fault_common.cpp.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/fault_common.h"
#include "platform/fault_handler.h"

namespace kbz::platform {

namespace {

struct ExceptionName {
  DWORD code;
  int signalNumber;
  const char* name;
  const char* description;
};
constexpr ExceptionName kExceptions[] = {
    {EXCEPTION_ACCESS_VIOLATION, SIGSEGV, "SIGSEGV", "invalid memory access"},
    {EXCEPTION_IN_PAGE_ERROR, SIGSEGV, "SIGSEGV", "invalid memory access (page not readable)"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, SIGSEGV, "SIGSEGV", "array bounds exceeded"},
    {EXCEPTION_STACK_OVERFLOW, SIGSEGV, "SIGSEGV", "stack overflow"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, SIGSEGV, "SIGBUS", "bus error (misaligned access)"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, SIGFPE, "SIGFPE", "arithmetic fault"},
    {EXCEPTION_INT_OVERFLOW, SIGFPE, "SIGFPE", "arithmetic fault"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, SIGFPE, "SIGFPE", "arithmetic fault"},
    {EXCEPTION_FLT_INVALID_OPERATION, SIGFPE, "SIGFPE", "arithmetic fault"},
    {EXCEPTION_FLT_OVERFLOW, SIGFPE, "SIGFPE", "arithmetic fault"},
    {EXCEPTION_FLT_UNDERFLOW, SIGFPE, "SIGFPE", "arithmetic fault"},
    {EXCEPTION_FLT_INEXACT_RESULT, SIGFPE, "SIGFPE", "arithmetic fault"},
    {EXCEPTION_FLT_DENORMAL_OPERAND, SIGFPE, "SIGFPE", "arithmetic fault"},
    {EXCEPTION_FLT_STACK_CHECK, SIGFPE, "SIGFPE", "arithmetic fault"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, SIGILL, "SIGILL", "illegal instruction"},
    {EXCEPTION_PRIV_INSTRUCTION, SIGILL, "SIGILL", "illegal instruction (privileged)"},
};

FaultReporter g_reporter = nullptr;
int g_exitStatus = 1;
DWORD g_mainThread = 0;
std::atomic<DWORD> g_handlingThread{0};
std::atomic<Backend*> g_backend{nullptr};  // SetFaultBackend
HANDLE g_watchdogStart = nullptr;          // set when the display is being put back
FaultText g_unknownName;                   // "exception 0x........" for a code without a signal

// Ends the process if the display cannot be put back in time. Started at installation, as creating a
// thread inside a fault may need locks the fault left held.
DWORD WINAPI Watchdog(void*) {
  WaitForSingleObject(g_watchdogStart, INFINITE);
  Sleep(2000);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(g_exitStatus));
  return 0;
}

[[noreturn]] void EndProcess() {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(g_exitStatus));
  for (;;) Sleep(INFINITE);
}

void Wait() { Sleep(INFINITE); }

void Report(FaultInfo& fault) {
  const DWORD self = GetCurrentThreadId();
  EnterFaultReport(g_handlingThread, self, EndProcess, Wait);
  fault.mainThread = self == g_mainThread;
  if (g_reporter != nullptr) g_reporter(fault);
  // Best effort: the desktop's mode back from full screen, bounded by the watchdog.
  if (g_watchdogStart != nullptr) SetEvent(g_watchdogStart);
  if (Backend* backend = g_backend.load()) backend->RestoreDisplayAfterFault();
  EndProcess();
}

LONG WINAPI OnException(EXCEPTION_POINTERS* pointers) {
  FaultInfo fault;
  const EXCEPTION_RECORD* record = pointers != nullptr ? pointers->ExceptionRecord : nullptr;
  const DWORD code = record != nullptr ? record->ExceptionCode : 0;
  fault.signalNumber = static_cast<int>(code);
  g_unknownName.Clear();
  g_unknownName.Text("exception 0x").HexDigits(code, 8, true);
  fault.signalName = g_unknownName.c_str();
  fault.description = "unhandled exception";
  for (const ExceptionName& e : kExceptions)
    if (e.code == code) {
      fault.signalNumber = e.signalNumber;
      fault.signalName = e.name;
      fault.description = e.description;
    }
  if (record != nullptr) {
    fault.instructionAddress = reinterpret_cast<uintptr_t>(record->ExceptionAddress);
    // For an access violation the second parameter is the address accessed. An arithmetic fault or an
    // illegal instruction is at the instruction itself, the address Linux gives with those signals.
    if ((code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_IN_PAGE_ERROR) && record->NumberParameters >= 2) {
      fault.hasFaultAddress = true;
      fault.faultAddress = static_cast<uintptr_t>(record->ExceptionInformation[1]);
    } else if (fault.signalNumber == SIGFPE || fault.signalNumber == SIGILL) {
      fault.hasFaultAddress = true;
      fault.faultAddress = fault.instructionAddress;
    }
  }
  Report(fault);
  return EXCEPTION_EXECUTE_HANDLER;
}

void OnAbort(int) {
  FaultInfo fault;
  NameFault(SIGABRT, &fault);
  Report(fault);
}

}  // namespace

void SetFaultBackend(Backend* backend) { g_backend.store(backend); }

bool InstallFaultHandler(FaultReporter reporter, int exitStatus) {
  g_reporter = reporter;
  g_exitStatus = exitStatus;
  g_mainThread = GetCurrentThreadId();
  // No system dialog box in front of the report (and none from abort()).
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  // Room for the report after a stack overflow on the main thread.
  ULONG guarantee = 64 * 1024;
  SetThreadStackGuarantee(&guarantee);
  if (g_watchdogStart == nullptr) {
    g_watchdogStart = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (g_watchdogStart != nullptr) {
      HANDLE thread = CreateThread(nullptr, 64 * 1024, Watchdog, nullptr, 0, nullptr);
      if (thread != nullptr) CloseHandle(thread);
    }
  }
  // Frames are captured inside the filter: warm the capture up now.
  void* frames[4];
  CaptureStackBackTrace(0, 4, frames, nullptr);
  SetUnhandledExceptionFilter(OnException);
  return signal(SIGABRT, OnAbort) != SIG_ERR;
}

int FaultOpenFile(const char* path) {
  if (path == nullptr || *path == '\0') return -1;
  return _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

void FaultCloseFile(int fd) {
  if (fd >= 0) _close(fd);
}

bool FaultWriteBytes(int fd, const char* data, size_t size) {
  if (fd < 0) return false;
  while (size > 0) {
    const int n = _write(fd, data, static_cast<unsigned>(size > 65536 ? 65536 : size));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int FaultBacktrace(uintptr_t instructionAddress, void** frames, int capacity) {
  if (frames == nullptr || capacity <= 0) return 0;
  const int count = CaptureStackBackTrace(0, static_cast<DWORD>(capacity > 62 ? 62 : capacity), frames, nullptr);
  return DropHandlerFrames(instructionAddress, frames, count);
}

void FaultWriteFrames(int fd, void* const* frames, int count) {
  if (fd < 0) return;
  for (int i = 0; i < count; ++i) {
    // module+offset, the offset in the file's own numbering (what symbol tools take), then the address as
    // the C runtime prints a pointer (all its digits, no prefix).
    HMODULE module = nullptr;
    char name[MAX_PATH] = "?";
    uintptr_t offset = reinterpret_cast<uintptr_t>(frames[i]);
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(frames[i]), &module) &&
        module != nullptr) {
      if (GetModuleFileNameA(module, name, sizeof name) == 0) {
        name[0] = '?';
        name[1] = '\0';
      }
      const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
      const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const char*>(module) + dos->e_lfanew);
      offset = offset - reinterpret_cast<uintptr_t>(module) + static_cast<uintptr_t>(nt->OptionalHeader.ImageBase);
    }
    FaultText line;
    line.Text(name).Text("(+").Hex(offset).Text(") [");
    line.HexDigits(reinterpret_cast<uintptr_t>(frames[i]), 2 * sizeof(void*), false).Text("]\n");
    FaultWrite(fd, line.c_str());
  }
}

}  // namespace kbz::platform
