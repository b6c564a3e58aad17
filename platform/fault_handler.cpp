// The fatal-signal handler: sigaction with SA_SIGINFO on an alternate stack, the host's reporter, the
// display mode put back, _exit. What it shares with the Windows handler is in fault_common.cpp.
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
#include "platform/fault_common.h"

namespace kbz::platform {

namespace {

constexpr size_t kAltStackBytes = 256 * 1024;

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

void EndNow() { _exit(g_exitStatus); }
void Wait() { pause(); }

void OnFault(int number, siginfo_t* info, void* context) {
  const pid_t self = ThreadId();
  EnterFaultReport(g_handlingThread, self, EndNow, Wait);
  FaultInfo fault;
  NameFault(number, &fault);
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
  int count = 0;
  const FaultSignal* signals = FaultSignals(&count);
  for (int i = 0; i < count; ++i) ok = sigaction(signals[i].number, &action, nullptr) == 0 && ok;
  return ok;
}

int FaultOpenFile(const char* path) {
  if (path == nullptr || *path == '\0') return -1;
  return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

void FaultCloseFile(int fd) {
  if (fd >= 0) close(fd);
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
  return DropHandlerFrames(instructionAddress, frames, backtrace(frames, capacity));
}

void FaultWriteFrames(int fd, void* const* frames, int count) {
  if (fd >= 0 && count > 0) backtrace_symbols_fd(frames, count, fd);
}

}  // namespace kbz::platform
