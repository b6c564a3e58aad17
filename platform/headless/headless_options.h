// What a headless run is told on the command line: clock step, display modes, desktop depth, faults,
// captures, the input script and how periodic work runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/common/input_script.h"

namespace kbz::platform {

struct DisplayMode {
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  bool operator==(const DisplayMode&) const = default;
};

enum class FaultKind {
  NoDisplay,     // the display check fails
  NoSound,       // the sound device cannot be created
  LostBack,      // the back surface is lost before pass N's present; restoring works
  LostBackHard,  // lost, and restoring fails for that frame
  LostFront,     // the copy to the front fails with the surface-lost code at pass N
  RefuseMode,    // every full-screen mode is enumerated but setting it fails (0x80004001, as Wine may answer)
};

struct Fault {
  FaultKind kind = FaultKind::NoDisplay;
  uint32_t pass = 0;  // for the faults that name a pass
};

struct HeadlessOptions {
  uint32_t stepMs = 16;
  int32_t desktopDepth = 32;
  std::vector<DisplayMode> modes = DefaultModes();
  std::vector<Fault> faults;
  std::string audioOutPath;  // the sound device's mixed output as a WAV; empty: none
  std::string inputPath;     // --input: the script file, read into script once the command line is read
  InputScript script;
  std::string userDir;     // --user-dir: the folder games' per-user folders are made in; empty: ./kbz-user/
  bool noThreads = false;  // --no-threads: periodic work runs cooperatively, from the passes, on no thread of its own

  bool HasFault(FaultKind kind) const {
    for (const Fault& f : faults)
      if (f.kind == kind) return true;
    return false;
  }
  bool HasFaultAt(FaultKind kind, uint32_t pass) const {
    for (const Fault& f : faults)
      if (f.kind == kind && f.pass == pass) return true;
    return false;
  }

  static std::vector<DisplayMode> DefaultModes() {
    std::vector<DisplayMode> modes;
    const int32_t sizes[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
    for (const auto& size : sizes)
      for (int32_t depth : {32, 24, 16}) modes.push_back({size[0], size[1], depth});
    return modes;
  }
};

// The headless backend's options inside BackendOptions, where they travel opaquely: created with the defaults
// on first use (the command line's parseOption and finishOptions, tests that set them directly).
HeadlessOptions& HeadlessOptionsOf(BackendOptions* options);
// What CreateHeadlessBackend reads: the options stored, or the defaults when none were.
HeadlessOptions HeadlessOptionsIn(const BackendOptions& options);

// Parses "WxHxD,WxHxD,..." into modes; false with a message for a malformed list.
bool ParseModeList(const std::string& text, std::vector<DisplayMode>* modes, std::string* error);
// Parses a --fault value ("no-display", "lost-back@12", ...); false with a message when unknown.
bool ParseFault(const std::string& text, Fault* fault, std::string* error);

}  // namespace kbz::platform
