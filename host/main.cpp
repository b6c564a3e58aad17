// The kebzo program: parses the command line, starts the platform backend and runs the host.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/command_line.h"
#include "host/core.h"
#include "host/crash_report.h"
#include "host/host_context.h"
#include "platform/backend.h"
#include "platform/fault_handler.h"
#include "platform/process_console.h"

#ifndef KEBZO_VERSION
#define KEBZO_VERSION "0.0.0"
#endif

namespace {

struct EndOfRun {
  kbz::platform::Backend* backend = nullptr;
  bool ended = false;  // the run has ended
  bool later = false;  // after main had returned
  int status = 0;
  bool abandoned = false;
};

// Ends the program where main cannot return to: the run was abandoned (it ends at once, without tearing down what
// still runs), or it ended after main had returned.
[[noreturn]] void EndProgram(const EndOfRun& end) {
  end.backend->Finish();
  std::fflush(stdout);
  if (end.abandoned) std::_Exit(end.status);
  std::exit(end.status);
}

}  // namespace

int main(int argc, char** argv) {
  kbz::platform::UseStartingConsole();
  kbz::HostOptions options;
  std::string error;
  if (!kbz::ParseCommandLine(argc, argv, &options, &error)) {
    std::fprintf(stderr, "kebzo: %s\n%s", error.c_str(), kbz::UsageText().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(kbz::UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("kebzo %s (build %d)\n", KEBZO_VERSION, kbz::kBuildNumber);
    return 0;
  }
  kbz::InstallCrashReports();
  std::unique_ptr<kbz::platform::Backend> backend = kbz::platform::CreateBackend(options.backend, &error);
  if (!backend) {
    std::fprintf(stderr, "kebzo: %s\n", error.c_str());
    return 1;
  }
  kbz::platform::SetFaultBackend(backend.get());
  // A native backend ends the run before StartHost returns, and main ends the program. A platform whose own loop runs
  // the passes (a web page) ends it after main has returned: the backend and the options stay until then, and that
  // end ends the program with the run's status.
  static EndOfRun end;
  end.backend = backend.get();
  auto runOptions = std::make_unique<kbz::HostOptions>(options);
  kbz::StartHost(*backend, *runOptions, [](int status, bool abandoned) {
    end.ended = true;
    end.status = status;
    end.abandoned = abandoned;
    if (end.later) EndProgram(end);
  });
  if (!end.ended) {
    end.later = true;
    static_cast<void>(backend.release());
    static_cast<void>(runOptions.release());
    return 0;
  }
  if (end.abandoned) EndProgram(end);
  end.backend->Finish();
  std::fflush(stdout);
  kbz::platform::SetFaultBackend(nullptr);
  return end.status;
}
