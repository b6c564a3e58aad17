// A platform backend: the clock, the main window and its messages, the display, the sound device and the
// cursors, chosen at start (SDL2, or headless for deterministic runs). The program creates it and hands it to
// the host, which hands each part of the core the pieces it uses.
#pragma once

#include <memory>
#include <string>

#include "platform/headless/headless_options.h"

namespace kbz::platform {

class Clock;
class Window;
class Display;
class SoundDevice;
class Cursors;

struct BackendOptions {
  bool headless = false;
  HeadlessOptions headlessOptions;  // used by the headless backend only
  std::string screenshotPath;       // at exit, the last presented picture as a PNG; empty: none
  int audioPeriodFrames = 512;      // the sound device's period (SDL2 backend)
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual Clock& clock() = 0;
  virtual Window& window() = 0;
  virtual Display* display() = 0;
  virtual SoundDevice* soundDevice() = 0;
  virtual Cursors* cursors() = 0;

  // Called by the main loop at the start of every pass, before the message pump. Headless: advances the
  // virtual clock by one step and queues the input script's events for this pass.
  virtual void BeginPass() {}
  // Called once when the host ends (normally or not): writes the screenshot and captures.
  virtual void Finish() {}
  // Called by the fault handler after the crash report is written, just before the process ends: puts the
  // desktop's display mode back when a full-screen mode was set. Best effort: the fault may have left the
  // display in any state.
  virtual void RestoreDisplayAfterFault();
};

// Creates the backend the options ask for; null with a message in *error when it cannot start (for example
// no display for the SDL2 backend).
std::unique_ptr<Backend> CreateBackend(const BackendOptions& options, std::string* error);

}  // namespace kbz::platform
