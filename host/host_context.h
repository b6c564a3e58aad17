// The host's state for one run: created by RunHost and current while it runs. The services the module
// calls are plain C functions, and the window procedure is called by the platform: both reach the
// context through CurrentHost(). Video, the resource loaders and the mixer keep their state in the
// context's engine (host/engine.h), linked to them with what they use of the host at start-up.
#pragma once

#include <cstdint>
#include <memory>

#include "host/config.h"
#include "host/console.h"
#include "host/engine.h"
#include "host/input.h"
#include "host/input_record.h"
#include "host/module_reload.h"
#include "host/pacing.h"
#include "kebzo/audio.h"
#include "kebzo/module.h"
#include "platform/backend.h"
#include "platform/library.h"

namespace kbz {

inline constexpr int kBuildNumber = 53;

struct HostContext {
  platform::Backend* backend = nullptr;             // the platform the run uses; set by RunHost before anything else
  ServicesTable servicesTable = {};                 // the storage of the table handed to the module
  ServicesTable* services = nullptr;                // the table once built; settings live in it
  ModuleRecord* module = nullptr;                   // owned by the module
  platform::LibraryHandle moduleLibrary = nullptr;  // the running module's library
  bool quit = false;                                // RequestQuit: the passes end after this one
  bool videoReinit = false;                         // ReInitVideo is rebuilding the window: swallow one quit message
  bool appActive = true;                            // the main window is the active window
  bool appVisible = true;                           // the main window is neither minimised nor hidden
  // Audio has two states that differ once the mixer has failed to start: audioInterface is set by AudioInit
  // whether or not the mixer starts (null only before audio start), audioRunning only when it started, so
  // audioRunning implies audioInterface.
  bool audioRunning = false;                 // AudioInit succeeded: the mixer runs and plays sounds
  AudioInterface* audioInterface = nullptr;  // the mixer's operations, callable even when it did not start

  // The passes (HostPass).
  uint32_t lastPassTime = 0;  // the clock when the previous pass timed its frame (or when start-up ended)
  bool windowGone = false;    // a quit message ended the passes: the run is abandoned with exitCode
  int exitCode = 0;           // that quit message's code

  int32_t frameCounter = 0;   // frames in the current measuring window
  float frameSeconds = 0.0f;  // seconds in the current measuring window
  float framesPerSecond = 0.0f;
  int64_t frameLimit = -1;  // --frames: quit during this frame (counted from 1); -1: no limit
  int64_t framesRun = 0;

  HostConfig config;     // "kebzo.ini"
  InputState input;      // the input model: key states, input values, key snapshots, wheel, pads
  ConsoleState console;  // the developer console
  ReloadState reload;    // hot reload
  RecordState record;    // --record
  FramePacing pacing;    // SetFramePacing's choice, waited for by each pass

  std::unique_ptr<Engine> engine;  // the subsystems' state, made and linked by LinkSubsystems
};

// The context of the run in progress. Only valid while one is current (RunHost, or a test that made its
// own context current).
HostContext& CurrentHost();
// Makes the context current; nullptr detaches it.
void SetCurrentHost(HostContext* context);

// The live settings (the services table's copy); a zeroed set of the host's own while there is no table.
ModuleSettings& Settings();

}  // namespace kbz
