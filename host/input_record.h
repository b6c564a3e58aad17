// --record: the input the main window receives, written as an input script that a headless run replays.
// Each main-loop pass writes its events in the order they were handled, and its elapsed time as a step.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/window.h"

namespace kbz {

// The open recording, kept in the host context.
struct RecordState {
  FILE* file = nullptr;
  int64_t pass = -1;
};

// Opens the file for writing (replacing it). False when it cannot be created.
bool RecordOpen(const std::string& path);
// A main-loop pass begins; passes are counted from 0, as a replay counts them.
void RecordBeginPass();
// A message taken from the queue, before it is handled. Input messages become script lines; window
// moves, resizes beyond restoring, system commands and every other message leave nothing.
void RecordMessage(const platform::Message& message);
// The pass's elapsed time, as the main loop measured it; the pass's lines then go to the file.
void RecordStep(uint32_t elapsedMs);
// Writes out and closes the file (also after the window was closed).
void RecordClose();

}  // namespace kbz
