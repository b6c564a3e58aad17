// The headless backend's own command-line options (their parsers, and where BackendOptions keeps them) and its
// entry in the backend table.
#include <any>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_options.h"

namespace kbz::platform {

// Declared here so that the backend entry at the end can name it.
std::unique_ptr<Backend> CreateHeadlessBackend(const BackendOptions& options, std::string* error);

namespace {

// Both the key of this backend's slot in options->own and the name in its entry.
constexpr const char* kName = "headless";

// The second field is true for every option except --no-threads, the only one whose value
// ParseOption ignores.
constexpr BackendOption kOptions[] = {
    {"--step-ms", true},   {"--desktop-depth", true}, {"--modes", true},    {"--fault", true},
    {"--audio-out", true}, {"--input", true},         {"--user-dir", true}, {"--no-threads", false},
};

// Each option overwrites its setting, so a repeated --step-ms keeps the last value; --fault
// appends instead, so repeated faults add up, and --modes replaces the whole list because
// ParseModeList clears it first.
bool ParseOption(const std::string& option, const std::string& value, BackendOptions* options, std::string* error) {
  HeadlessOptions& headless = HeadlessOptionsOf(options);
  long long n = 0;
  if (option == "--step-ms") {
    if (!ParseWholeNumber(value, 1, 3600000, &n)) {
      *error = "--step-ms needs a whole number of milliseconds from 1 to 3600000, not '" + value + "'";
      return false;
    }
    headless.stepMs = static_cast<uint32_t>(n);
  } else if (option == "--desktop-depth") {
    // The text is checked before atoi so that only the three accepted spellings are ever
    // converted.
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

// Runs after every option is parsed, so the script is loaded only when --input was given, wherever
// it stood on the line.
bool FinishOptions(BackendOptions* options, std::string* error) {
  HeadlessOptions& headless = HeadlessOptionsOf(options);
  if (headless.inputPath.empty()) return true;
  return LoadInputScript(headless.inputPath, &headless.script, error);
}

// Always there to be chosen; it comes after the backends of real devices, so it starts on its own only when
// the build holds no other.
bool Probe() { return true; }

}  // namespace

// The slot is filled with default options on first use; any_cast to a reference throws if the slot
// holds another type.
HeadlessOptions& HeadlessOptionsOf(BackendOptions* options) {
  std::any& own = options->own[kName];
  if (!own.has_value()) own = HeadlessOptions{};
  return std::any_cast<HeadlessOptions&>(own);
}

// A read-only lookup: it never inserts, and with no slot yet it returns default options as a copy.
HeadlessOptions HeadlessOptionsIn(const BackendOptions& options) {
  const auto found = options.own.find(kName);
  if (found == options.own.end()) return {};
  return std::any_cast<const HeadlessOptions&>(found->second);
}

// Example: "640x480x24,800x600x16" gives two modes. An empty text has no items and fails below.
// Each number must be from 1 to 65535, and the depth must be one of four values.
bool ParseModeList(const std::string& text, std::vector<DisplayMode>* modes, std::string* error) {
  modes->clear();
  std::string item;
  std::istringstream in(text);
  while (std::getline(in, item, ',')) {
    long long v[3] = {0, 0, 0};
    size_t start = 0;
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) {
      // The first two numbers end at an 'x'; the depth runs to the end of the item, so any extra
      // 'x' falls into the depth text.
      size_t end = i < 2 ? item.find('x', start) : item.size();
      if (end == std::string::npos) {
        ok = false;
        break;
      }
      ok = ParseWholeNumber(item.substr(start, end - start), 1, 65535, &v[i]);
      start = end + 1;
    }
    if (!ok || (v[2] != 32 && v[2] != 24 && v[2] != 16 && v[2] != 8)) {
      *error = "bad display mode '" + item + "' (expected WxHxD with D one of 32, 24, 16, 8)";
      return false;
    }
    modes->push_back({static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2])});
  }
  if (modes->empty()) {
    *error = "empty display mode list";
    return false;
  }
  return true;
}

// The three faults without a pass must match the whole text and get pass 0; the rest are a prefix
// followed by a pass number, e.g. "lost-front@12" gives LostFront at pass 12.
bool ParseFault(const std::string& text, Fault* fault, std::string* error) {
  if (text == "no-display") {
    *fault = {FaultKind::NoDisplay, 0};
    return true;
  }
  if (text == "no-sound") {
    *fault = {FaultKind::NoSound, 0};
    return true;
  }
  if (text == "refuse-mode") {
    *fault = {FaultKind::RefuseMode, 0};
    return true;
  }
  struct Named {
    const char* prefix;
    FaultKind kind;
  };
  static const Named named[] = {{"lost-back-hard@", FaultKind::LostBackHard},
                                {"lost-back@", FaultKind::LostBack},
                                {"lost-front@", FaultKind::LostFront}};
  for (const Named& n : named) {
    const std::string prefix = n.prefix;
    if (text.compare(0, prefix.size(), prefix) == 0) {
      long long pass = 0;
      // The range is that of uint32_t, so the cast below cannot wrap.
      if (!ParseWholeNumber(text.substr(prefix.size()), 0, 0xFFFFFFFFll, &pass)) {
        *error = "bad pass number in fault '" + text + "'";
        return false;
      }
      *fault = {n.kind, static_cast<uint32_t>(pass)};
      return true;
    }
  }
  *error = "unknown fault '" + text +
           "' (known: no-display, no-sound, refuse-mode, lost-back@N, lost-back-hard@N, lost-front@N)";
  return false;
}

extern const BackendEntry kHeadlessBackendEntry;
// This backend's row in the backend table: its name, command-line switch, probe, factory, option
// list, option parser, finishing step and help text.
const BackendEntry kHeadlessBackendEntry = {
    kName,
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
