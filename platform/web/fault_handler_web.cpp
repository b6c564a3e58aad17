// The fault handler of the web build. A page has no signals: a trap in WebAssembly (an invalid access, an
// unreachable instruction) unwinds to the page as an exception. The reporter is kept here, and the page calls
// kbz_web_report_fault when a pass ends by a trap, so that the host writes its crash report as after a signal.
#include <emscripten/emscripten.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/fault_handler.h"

namespace kbz::platform {

namespace {

FaultReporter g_reporter = nullptr;
int g_exitStatus = 1;
bool g_reporting = false;

}  // namespace

bool InstallFaultHandler(FaultReporter reporter, int exitStatus) {
  g_reporter = reporter;
  g_exitStatus = exitStatus;
  return true;
}

void SetFaultBackend(Backend*) {}

int FaultOpenFile(const char* path) { return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); }

void FaultCloseFile(int fd) {
  if (fd >= 0) close(fd);
}

bool FaultWriteBytes(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// WebAssembly offers no walk of its own stack: the page's exception carries the JavaScript stack instead.
int FaultBacktrace(uintptr_t, void**, int) { return 0; }
void FaultWriteFrames(int, void* const*, int) {}

}  // namespace kbz::platform

// Called by the page when a pass ended by a trap: runs the host's reporter once and returns the exit status the
// crash ends the program with.
extern "C" EMSCRIPTEN_KEEPALIVE int kbz_web_report_fault(const char* description) {
  using namespace kbz::platform;
  if (g_reporter != nullptr && !g_reporting) {
    g_reporting = true;
    FaultInfo info;
    info.signalName = "trap";
    info.description = description != nullptr ? description : "WebAssembly trap";
    g_reporter(info);
  }
  return g_exitStatus;
}
