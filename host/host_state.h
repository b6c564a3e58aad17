// Host-wide state shared by the start-up, the main loop, the window procedure and the services.
#pragma once

#include <cstdint>

#include "kebzo/audio.h"
#include "kebzo/module.h"

namespace kbz {

inline constexpr int kBuildNumber = 53;

struct HostState {
  ServicesTable* services = nullptr;  // the table handed to the module; settings live in it
  ModuleRecord* module = nullptr;     // owned by the module
  bool quit = false;                  // RequestQuit: the main loop ends after this pass
  bool videoReinit = false;           // ReInitVideo is rebuilding the window: swallow one quit message
  bool appActive = true;              // the main window is the active window
  bool appVisible = true;             // the main window is neither minimised nor hidden
  // Audio has two states that differ once the mixer has failed to start: audioInterface is set by AudioInit
  // whether or not the mixer starts (null only before audio start), audioRunning only when it started, so
  // audioRunning implies audioInterface.
  bool audioRunning = false;                 // AudioInit succeeded: the mixer runs and plays sounds
  AudioInterface* audioInterface = nullptr;  // the mixer's operations, callable even when it did not start

  int32_t frameCounter = 0;   // frames in the current measuring window
  float frameSeconds = 0.0f;  // seconds in the current measuring window
  float framesPerSecond = 0.0f;
  int64_t frameLimit = -1;  // --frames: quit during this frame (counted from 1); -1: no limit
  int64_t framesRun = 0;
};

extern HostState g_host;

// The live settings (the services table's copy).
ModuleSettings& Settings();

}  // namespace kbz
