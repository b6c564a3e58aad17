// The kebzo command line.
#pragma once

#include <cstdint>
#include <string>

#include "platform/backend.h"

namespace kbz {

struct HostOptions {
  std::string module = "prog.dll";   // loaded from the working directory unless it names a directory
  int64_t frames = -1;               // end during this frame; -1: run until the module quits
  platform::BackendOptions backend;  // which backend (--backend, --headless) and its own options
  std::string recordPath;            // --record: write the input received, as an input script; empty: none
  bool watch = false;                // --watch: reload the module when its file changes
  bool help = false;
  bool version = false;
};

// Parses argv. False with a message in *error naming the problem.
bool ParseCommandLine(int argc, const char* const* argv, HostOptions* options, std::string* error);

// The common options, then each built backend's own under its name.
std::string UsageText();

}  // namespace kbz
