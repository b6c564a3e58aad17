// A platform backend: the clock, the main window and its messages, the display, the sound device and the
// cursors, chosen at start from the backend table (SDL2, or headless for deterministic runs). The program
// creates it and hands it to the host, which hands each part of the core the pieces it uses.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kbz::platform {

class Clock;
class Window;
class Display;
class SoundDevice;
class Cursors;
class Pads;
class Periodic;

// What one pass of the host tells the backend that runs the passes.
enum class PassResult {
  Continue,  // run another pass
  Done,      // the run has ended: no more passes
};

struct BackendOptions {
  std::string name;  // the table entry to create; empty: the first whose probe succeeds
  // Each backend's own options, opaque to everything but that backend, under its entry's name: its
  // parseOption and finishOptions store them, its create reads them (the headless backend's:
  // platform/headless/headless_options.h).
  std::map<std::string, std::any, std::less<>> own;
  std::string screenshotPath;   // at exit, the last presented picture as a PNG; empty: none
  int audioPeriodFrames = 512;  // the sound device's period (SDL2 backend)
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual Clock& clock() = 0;
  virtual Window& window() = 0;
  virtual Display* display() = 0;
  virtual SoundDevice* soundDevice() = 0;
  virtual Cursors* cursors() = 0;
  // The gamepads (platform/pads.h); a backend without pad support returns one whose Open does nothing.
  virtual Pads& pads() = 0;
  // Periodic work (platform/periodic.h): on threads, or cooperatively from the passes.
  virtual Periodic& periodic() = 0;
  // The folder games' per-user folders are made in (GetUserDir adds org/app/ to it): UTF-8, ending in the
  // system's path separator, created by the caller when missing. A backend on a real system returns
  // platform/user_files.h's SystemUserDataRoot(); headless: --user-dir, else ./kbz-user/. Empty: none known.
  virtual std::string UserDataRoot() = 0;

  // Runs the host's passes the platform's way: calls pass until it returns PassResult::Done, then done once,
  // all on the thread that called RunPasses. Nothing in a pass blocks or spins but through the clock (its
  // sleeps and WaitForTick). The native backends loop, and return after done (BackendBase's default,
  // platform/common/backend_base.h). A backend whose platform's own loop calls the program (a web page's
  // animation frames) hands each pass to that loop and may return before the first: it keeps copies of pass
  // and done and calls them from the loop (platform/common/pass_relay.h).
  virtual void RunPasses(const std::function<PassResult()>& pass, const std::function<void()>& done) = 0;

  // Whether a run's input comes from the user and the system's clock, so that the host keeps a recording of
  // it for replaying a crash. Headless: no, its command line (script and step) already replays the run.
  virtual bool LiveInput() const { return true; }

  // Called by the host at the start of every pass, before the message pump. Headless: advances the
  // virtual clock by one step (running the periodic work that comes due) and queues the input script's
  // events for this pass.
  virtual void BeginPass() {}
  // Called once when the host ends (normally or not): writes the screenshot and captures.
  virtual void Finish() {}
  // Called by the fault handler after the crash report is written, just before the process ends: puts the
  // desktop's display mode back when a full-screen mode was set. Best effort: the fault may have left the
  // display in any state.
  virtual void RestoreDisplayAfterFault();
};

// An option of a backend's own on the command line.
struct BackendOption {
  const char* name;  // "--step-ms"
  bool takesValue;   // the next argument is its value
};

// One entry of the backend table: the backends built into this program, in the order they are tried.
struct BackendEntry {
  const char* name;       // as --backend names it
  const char* shortFlag;  // a flag of its own that chooses it ("--headless"), or null
  // Whether to try this backend when the command line names none. Cheap and free of side effects: it says
  // whether the backend is meant to start on its own, not whether it will; a backend that is tried and cannot
  // start fails loudly from create() rather than handing over to the next entry.
  bool (*probe)();
  // Null with a message in *error when the backend cannot start (for example no display for SDL2).
  std::unique_ptr<Backend> (*create)(const BackendOptions& options, std::string* error);
  std::span<const BackendOption> options;
  // Stores one of its options (value empty for one without); false with a message for a bad value.
  bool (*parseOption)(const std::string& option, const std::string& value, BackendOptions* options, std::string* error);
  // Runs once the whole command line is read, for the chosen backend only (not for --help or --version):
  // reads the files its options name. False with a message.
  bool (*finishOptions)(BackendOptions* options, std::string* error);
  const char* help;  // its options, one "  --name VALUE   meaning" line each; null or empty: none
};

// A command-line number: decimal digits only (at most 18, so no overflow), from lo to hi. False otherwise.
bool ParseWholeNumber(const std::string& text, long long lo, long long hi, long long* out);

// The backends built into this program, in the order they are tried. Never empty.
std::span<const BackendEntry* const> BackendTable();
// The entry called name; null when no backend of that name is built.
const BackendEntry* FindBackend(std::string_view name);
// The entry CreateBackend uses for these options: the named one, else the first whose probe succeeds; null
// when there is none.
const BackendEntry* ChooseBackend(const BackendOptions& options);
// The names of the built backends, in table order: "sdl, headless".
std::string BackendNames();
// How the command line chooses an entry: its short flag, else "--backend NAME".
std::string BackendFlag(const BackendEntry& entry);

// Creates the backend the options ask for; null with a message in *error when it cannot start (for example
// no display for the SDL2 backend).
std::unique_ptr<Backend> CreateBackend(const BackendOptions& options, std::string* error);

}  // namespace kbz::platform
