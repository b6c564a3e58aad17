// Parsing the kebzo command line. The host reads its own options; every other option belongs to one of the
// built backends, which parses and documents it.
#include "host/command_line.h"

#include <utility>
#include <vector>

namespace kbz {

namespace {

// The backend that declares option, and whether it takes a value; null when none does.
const platform::BackendEntry* BackendOwning(const std::string& option, bool* takesValue) {
  // The table is searched in order and the first exact name match wins, so a later backend
  // declaring the same option is never reached.
  for (const platform::BackendEntry* entry : platform::BackendTable()) {
    for (const platform::BackendOption& o : entry->options) {
      if (option == o.name) {
        *takesValue = o.takesValue;
        return entry;
      }
    }
  }
  // *takesValue is left untouched when no backend declares the option.
  return nullptr;
}

// Chooses the backend called name, by --backend NAME or its short flag (given as flag).
bool Choose(const std::string& name, const std::string& flag, HostOptions* options, std::string* error) {
  // The name is checked before any conflict, so an unknown name reports the available backends.
  if (platform::FindBackend(name) == nullptr) {
    *error = "unknown backend '" + name + "' (available: " + platform::BackendNames() + ")";
    return false;
  }
  std::string& chosen = options->backend.name;
  // Choosing the same backend twice is accepted; only two different names fail. The message quotes
  // flag, such as "--backend headless" or a short flag alone.
  if (!chosen.empty() && chosen != name) {
    *error = flag + " and --backend " + chosen + " choose different backends";
    return false;
  }
  chosen = name;
  return true;
}

}  // namespace

// Lists the host's fixed options, the default backend when one exists, then one section per
// backend in table order.
std::string UsageText() {
  std::string text =
      "usage: kebzo [--module PATH] [--backend NAME] [--headless] [--frames N] [--screenshot FILE.png]\n"
      "             [--record FILE] [--watch] [--help] [--version] [backend options]\n"
      "\n"
      "  --module PATH        the game module to load instead of ./prog.dll\n"
      "  --backend NAME       the platform backend: ";
  text += platform::BackendNames();
  // The default shown is what ChooseBackend picks from empty options; when it picks none, no
  // default is printed.
  const platform::BackendEntry* first = platform::ChooseBackend(platform::BackendOptions{});
  if (first != nullptr) text += std::string(" (default: ") + first->name + ")";
  text +=
      "\n"
      "  --headless           the same as --backend headless: no display or sound card, a virtual clock\n"
      "  --frames N           end after N frames, as if the module had asked to quit in frame N\n"
      "  --screenshot FILE    at exit, write the last presented picture as a PNG\n"
      "  --record FILE        write the input received and each pass's time as an input script\n"
      "  --watch              reload the game module when its file changes (and on the console's reload)\n";
  for (const platform::BackendEntry* entry : platform::BackendTable()) {
    text += std::string("\n") + entry->name + " backend";
    // A backend whose help is null or empty gets a one-line note instead of an option section.
    if (entry->help == nullptr || entry->help[0] == '\0') {
      text += ": no options of its own\n";
    } else {
      text += " (" + platform::BackendFlag(*entry) + "):\n" + entry->help;
    }
  }
  return text;
}

// Arguments are read left to right. Backend options are checked against the chosen backend only
// after the loop, since --backend may follow them.
bool ParseCommandLine(int argc, const char* const* argv, HostOptions* options, std::string* error) {
  // The backend options given, in order, with the backend each belongs to.
  std::vector<std::pair<std::string, const platform::BackendEntry*>> backendOptions;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // On success, value consumes the next argument by advancing i, so the loop skips it; at the
    // end of argv it fails and writes error.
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
    bool takesValue = false;
    if (arg == "--help" || arg == "-h") {
      options->help = true;
    } else if (arg == "--version") {
      options->version = true;
    } else if (arg == "--backend") {
      if (!value(&v)) return false;
      if (!Choose(v, arg + " " + v, options, error)) return false;
    } else if (arg == "--module") {
      if (!value(&v)) return false;
      if (v.empty()) {
        *error = "--module needs a path";
        return false;
      }
      options->module = v;
    } else if (arg == "--frames") {
      if (!value(&v)) return false;
      // The bounds are 1 and 0x7FFFFFFFFFFF, so "0" is refused.
      if (!platform::ParseWholeNumber(v, 1, 0x7FFFFFFFFFFFll, &n)) {
        *error = "--frames needs a whole number of at least 1, not '" + v + "'";
        return false;
      }
      options->frames = n;
    } else if (arg == "--screenshot") {
      // Unlike --module and --record, an empty screenshot path is accepted.
      if (!value(&options->backend.screenshotPath)) return false;
    } else if (arg == "--record") {
      if (!value(&options->recordPath)) return false;
      if (options->recordPath.empty()) {
        *error = "--record needs a file name";
        return false;
      }
    } else if (arg == "--watch") {
      options->watch = true;
    } else if (const platform::BackendEntry* owner = BackendOwning(arg, &takesValue)) {
      if (takesValue && !value(&v)) return false;
      if (!owner->parseOption(arg, v, &options->backend, error)) return false;
      backendOptions.emplace_back(arg, owner);
    } else {
      const platform::BackendEntry* flagged = nullptr;
      // There is no break, so if two entries share a short flag, the later one wins.
      for (const platform::BackendEntry* entry : platform::BackendTable())
        if (entry->shortFlag != nullptr && arg == entry->shortFlag) flagged = entry;
      if (flagged == nullptr) {
        *error = "unknown option '" + arg + "'";
        return false;
      }
      if (!Choose(flagged->name, arg, options, error)) return false;
    }
  }
  // With --help or --version, backend ownership and finishOptions are skipped, so mismatched
  // backend options go unreported.
  if (options->help || options->version) return true;
  const platform::BackendEntry* chosen = platform::ChooseBackend(options->backend);
  // Every backend option given must belong to the chosen backend; an option of another backend
  // fails, naming that backend's flag.
  for (const auto& [option, owner] : backendOptions) {
    if (owner != chosen) {
      *error = "option " + option + " works only with " + platform::BackendFlag(*owner);
      return false;
    }
  }
  // finishOptions runs last, once every option is known. A null backend or a null hook passes.
  if (chosen != nullptr && chosen->finishOptions != nullptr && !chosen->finishOptions(&options->backend, error))
    return false;
  return true;
}

}  // namespace kbz
