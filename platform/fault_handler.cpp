// The fatal-signal handler: sigaction with SA_SIGINFO on an alternate stack, the host's reporter, the
// display mode put back, _exit.
#include "platform/fault_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/backend.h"
#include "platform/display.h"

namespace kbz::platform {

namespace {

constexpr size_t kAltStackBytes = 256 * 1024;

struct SignalName {
  int number;
  const char* name;
  const char* description;
};
constexpr SignalName kSignals[] = {
    {SIGSEGV, "SIGSEGV", "invalid memory access"},
    {SIGBUS, "SIGBUS", "bus error (bad memory access)"},
    {SIGFPE, "SIGFPE", "arithmetic fault"},
    {SIGILL, "SIGILL", "illegal instruction"},
    {SIGABRT, "SIGABRT", "abort (a failed check, or abort called)"},
};

FaultReporter g_reporter = nullptr;
int g_exitStatus = 1;
pid_t g_mainThread = 0;
std::atomic<pid_t> g_handlingThread{0};
std::atomic<Backend*> g_backend{nullptr};  // SetFaultBackend
alignas(16) char g_altStack[kAltStackBytes];

pid_t ThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

uintptr_t InstructionAddress(void* context) {
  if (context == nullptr) return 0;
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

// Ends the process if the display cannot be put back in time.
void OnAlarm(int) { _exit(g_exitStatus); }

void OnFault(int number, siginfo_t* info, void* context) {
  const pid_t self = ThreadId();
  pid_t expected = 0;
  if (!g_handlingThread.compare_exchange_strong(expected, self)) {
    // A fault inside the report (same thread) ends at once; another thread waits for the first report.
    if (expected == self) _exit(g_exitStatus);
    for (;;) pause();
  }
  FaultInfo fault;
  fault.signalNumber = number;
  fault.signalName = "signal";
  fault.description = "fatal signal";
  for (const SignalName& s : kSignals)
    if (s.number == number) {
      fault.signalName = s.name;
      fault.description = s.description;
    }
  // si_addr means nothing for a signal sent by abort or by another process.
  fault.hasFaultAddress = info != nullptr && number != SIGABRT && info->si_code > 0;
  fault.faultAddress = fault.hasFaultAddress ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
  fault.instructionAddress = InstructionAddress(context);
  fault.mainThread = self == g_mainThread;
  if (g_reporter != nullptr) g_reporter(fault);
  // Best effort: the desktop's mode back from full screen. It may need locks the fault left held, so an
  // alarm bounds it.
  struct sigaction alarm = {};
  alarm.sa_handler = OnAlarm;
  sigemptyset(&alarm.sa_mask);
  sigaction(SIGALRM, &alarm, nullptr);
  ::alarm(2);
  if (Backend* backend = g_backend.load()) backend->RestoreDisplayAfterFault();
  _exit(g_exitStatus);
}

}  // namespace

void SetFaultBackend(Backend* backend) { g_backend.store(backend); }

bool InstallFaultHandler(FaultReporter reporter, int exitStatus) {
  g_reporter = reporter;
  g_exitStatus = exitStatus;
  g_mainThread = ThreadId();
  // backtrace() loads the unwinder on its first call, which allocates: do it now, not in the handler.
  void* frames[4];
  backtrace(frames, 4);
  stack_t stack = {};
  stack.ss_sp = g_altStack;
  stack.ss_size = sizeof g_altStack;
  if (sigaltstack(&stack, nullptr) != 0) return false;
  struct sigaction action = {};
  action.sa_sigaction = OnFault;
  // SA_NODEFER: a fault inside the report re-enters the handler, which then ends the process at once.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  bool ok = true;
  for (const SignalName& s : kSignals) ok = sigaction(s.number, &action, nullptr) == 0 && ok;
  return ok;
}

int FaultOpenFile(const char* path) {
  if (path == nullptr || *path == '\0') return -1;
  return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

void FaultCloseFile(int fd) {
  if (fd >= 0) close(fd);
}

void FaultWrite(int fd, const char* text) {
  if (fd < 0 || text == nullptr) return;
  size_t length = 0;
  while (text[length] != '\0') ++length;
  FaultWriteBytes(fd, text, length);
}

bool FaultWriteBytes(int fd, const char* data, size_t size) {
  if (fd < 0) return false;
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int FaultBacktrace(uintptr_t instructionAddress, void** frames, int capacity) {
  if (frames == nullptr || capacity <= 0) return 0;
  const int count = backtrace(frames, capacity);
  int first = 0;
  for (int i = 0; i < count; ++i)
    if (instructionAddress != 0 && reinterpret_cast<uintptr_t>(frames[i]) == instructionAddress) {
      first = i;
      break;
    }
  for (int i = first; i < count; ++i) frames[i - first] = frames[i];
  return count - first;
}

void FaultWriteFrames(int fd, void* const* frames, int count) {
  if (fd >= 0 && count > 0) backtrace_symbols_fd(frames, count, fd);
}

}  // namespace kbz::platform
