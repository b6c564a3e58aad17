// The headless backend's own command-line options and its entry in the backend table.
#include <cstdint>
#include <cstdlib>

#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_options.h"

namespace kbz::platform {

std::unique_ptr<Backend> CreateHeadlessBackend(const BackendOptions& options, std::string* error);

namespace {

constexpr BackendOption kOptions[] = {
    {"--step-ms", true},   {"--desktop-depth", true}, {"--modes", true},    {"--fault", true},
    {"--audio-out", true}, {"--input", true},         {"--user-dir", true}, {"--no-threads", false},
};

bool ParseOption(const std::string& option, const std::string& value, BackendOptions* options, std::string* error) {
  HeadlessOptions& headless = options->headlessOptions;
  long long n = 0;
  if (option == "--step-ms") {
    if (!ParseWholeNumber(value, 1, 3600000, &n)) {
      *error = "--step-ms needs a whole number of milliseconds from 1 to 3600000, not '" + value + "'";
      return false;
    }
    headless.stepMs = static_cast<uint32_t>(n);
  } else if (option == "--desktop-depth") {
    if (value != "32" && value != "24" && value != "16") {
      *error = "--desktop-depth must be 32, 24 or 16, not '" + value + "'";
      return false;
    }
    headless.desktopDepth = std::atoi(value.c_str());
  } else if (option == "--modes") {
    if (!ParseModeList(value, &headless.modes, error)) return false;
  } else if (option == "--fault") {
    Fault fault;
    if (!ParseFault(value, &fault, error)) return false;
    headless.faults.push_back(fault);
  } else if (option == "--audio-out") {
    headless.audioOutPath = value;
  } else if (option == "--input") {
    headless.inputPath = value;
  } else if (option == "--user-dir") {
    if (value.empty()) {
      *error = "--user-dir needs a folder";
      return false;
    }
    headless.userDir = value;
  } else if (option == "--no-threads") {
    headless.noThreads = true;
  } else {
    *error = "unknown option '" + option + "'";
    return false;
  }
  return true;
}

bool FinishOptions(BackendOptions* options, std::string* error) {
  HeadlessOptions& headless = options->headlessOptions;
  if (headless.inputPath.empty()) return true;
  return LoadInputScript(headless.inputPath, &headless.script, error);
}

// Always there to be chosen; it comes after the backends of real devices, so it starts on its own only when
// the build holds no other.
bool Probe() { return true; }

}  // namespace

extern const BackendEntry kHeadlessBackendEntry;
const BackendEntry kHeadlessBackendEntry = {
    "headless",
    "--headless",
    Probe,
    CreateHeadlessBackend,
    kOptions,
    ParseOption,
    FinishOptions,
    "  --step-ms MS         milliseconds the clock advances per main-loop pass (default 16)\n"
    "  --desktop-depth D    the desktop depth windowed mode adopts (default 32)\n"
    "  --modes LIST         the full-screen modes offered, e.g. 640x480x24,800x600x16\n"
    "  --fault NAME         no-display, no-sound, refuse-mode, lost-back@N, lost-back-hard@N, lost-front@N\n"
    "  --audio-out FILE     write the mixed audio output as a WAV\n"
    "  --input FILE         replay an input script\n"
    "  --user-dir DIR       the folder games' per-user folders are made in (default ./kbz-user)\n"
    "  --no-threads         run periodic work (the mixer's feeding) from the passes, on no thread of its own\n",
};

}  // namespace kbz::platform
