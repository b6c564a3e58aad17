// Parsing the kebzo command line.
#include "host/command_line.h"

#include <cstdlib>
#include <cstring>

namespace kbz {

namespace {

bool ParseWhole(const std::string& text, long long lo, long long hi, long long* out) {
  if (text.empty() || text.size() > 18) return false;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < lo || value > hi) return false;
  *out = value;
  return true;
}

}  // namespace

const char* UsageText() {
  return "usage: kebzo [--module PATH] [--headless] [--frames N] [--step-ms MS] [--desktop-depth 32|24|16]\n"
         "             [--modes WxHxD,...] [--fault NAME]... [--screenshot FILE.png] [--audio-out FILE.wav]\n"
         "             [--input FILE] [--record FILE] [--watch] [--help] [--version]\n"
         "\n"
         "  --module PATH        the game module to load instead of ./prog.dll\n"
         "  --headless           run without a display or sound card, on a virtual clock\n"
         "  --frames N           end after N frames, as if the module had asked to quit in frame N\n"
         "  --step-ms MS         headless: milliseconds the clock advances per main-loop pass (default 16)\n"
         "  --desktop-depth D    headless: the desktop depth windowed mode adopts (default 32)\n"
         "  --modes LIST         headless: the full-screen modes offered, e.g. 640x480x24,800x600x16\n"
         "  --fault NAME         headless: no-display, no-sound, lost-back@N, lost-back-hard@N, lost-front@N\n"
         "  --screenshot FILE    at exit, write the last presented picture as a PNG\n"
         "  --audio-out FILE     headless: write the mixed audio output as a WAV\n"
         "  --input FILE         headless: replay an input script\n"
         "  --record FILE        write the input received and each pass's time as an input script\n"
         "  --watch              reload the game module when its file changes (and on the console's reload)\n";
}

bool ParseCommandLine(int argc, const char* const* argv, HostOptions* options, std::string* error) {
  platform::HeadlessOptions& headless = options->backend.headlessOptions;
  std::string headlessOnly;  // the first headless-only option given
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        *error = "option " + arg + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    std::string v;
    long long n = 0;
    if (arg == "--help" || arg == "-h") {
      options->help = true;
    } else if (arg == "--version") {
      options->version = true;
    } else if (arg == "--headless") {
      options->backend.headless = true;
    } else if (arg == "--module") {
      if (!value(&v)) return false;
      if (v.empty()) {
        *error = "--module needs a path";
        return false;
      }
      options->module = v;
    } else if (arg == "--frames") {
      if (!value(&v)) return false;
      if (!ParseWhole(v, 1, 0x7FFFFFFFFFFFll, &n)) {
        *error = "--frames needs a whole number of at least 1, not '" + v + "'";
        return false;
      }
      options->frames = n;
    } else if (arg == "--step-ms") {
      if (!value(&v)) return false;
      if (!ParseWhole(v, 1, 3600000, &n)) {
        *error = "--step-ms needs a whole number of milliseconds from 1 to 3600000, not '" + v + "'";
        return false;
      }
      headless.stepMs = static_cast<uint32_t>(n);
      headlessOnly = headlessOnly.empty() ? arg : headlessOnly;
    } else if (arg == "--desktop-depth") {
      if (!value(&v)) return false;
      if (v != "32" && v != "24" && v != "16") {
        *error = "--desktop-depth must be 32, 24 or 16, not '" + v + "'";
        return false;
      }
      headless.desktopDepth = std::atoi(v.c_str());
      headlessOnly = headlessOnly.empty() ? arg : headlessOnly;
    } else if (arg == "--modes") {
      if (!value(&v)) return false;
      if (!platform::ParseModeList(v, &headless.modes, error)) return false;
      headlessOnly = headlessOnly.empty() ? arg : headlessOnly;
    } else if (arg == "--fault") {
      if (!value(&v)) return false;
      platform::Fault fault;
      if (!platform::ParseFault(v, &fault, error)) return false;
      headless.faults.push_back(fault);
      headlessOnly = headlessOnly.empty() ? arg : headlessOnly;
    } else if (arg == "--screenshot") {
      if (!value(&options->backend.screenshotPath)) return false;
    } else if (arg == "--audio-out") {
      if (!value(&headless.audioOutPath)) return false;
      headlessOnly = headlessOnly.empty() ? arg : headlessOnly;
    } else if (arg == "--record") {
      if (!value(&options->recordPath)) return false;
      if (options->recordPath.empty()) {
        *error = "--record needs a file name";
        return false;
      }
    } else if (arg == "--watch") {
      options->watch = true;
    } else if (arg == "--input") {
      if (!value(&options->inputPath)) return false;
      headlessOnly = headlessOnly.empty() ? arg : headlessOnly;
    } else {
      *error = "unknown option '" + arg + "'";
      return false;
    }
  }
  if (!headlessOnly.empty() && !options->backend.headless && !options->help && !options->version) {
    *error = "option " + headlessOnly + " works only with --headless";
    return false;
  }
  if (!options->inputPath.empty() && !options->help && !options->version) {
    if (!platform::LoadInputScript(options->inputPath, &headless.script, error)) return false;
  }
  return true;
}

}  // namespace kbz
