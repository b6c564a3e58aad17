// The kebzo program: parses the command line, starts the platform backend and runs the host.
#include <cstdio>
#include <cstdlib>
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
  bool abandoned = false;
  const int status = kbz::RunHost(*backend, options, &abandoned);
  backend->Finish();
  std::fflush(stdout);
  if (abandoned) {
    // The run was abandoned (the window closed) or start-up failed with the module loaded: end at once,
    // without tearing down what is still running.
    std::_Exit(status);
  }
  kbz::platform::SetFaultBackend(nullptr);
  return status;
}
