// --record and the run's own recording: the input the main window receives, written as an input script that
// a headless run replays. Each main-loop pass writes its events in the order they were handled, and its elapsed
// time as a step. Lines gather in a buffer allocated when the file opens and go to the file with plain writes:
// --record's at the end of every pass, the run's own recording whenever the buffer fills, and, after a crash,
// whatever the buffer still holds, from the fault handler (RecordWriteAtFault).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/window.h"

namespace kbz {

// The run's own recording, in the working directory beside the crash report; "record_input 0" in kebzo.ini
// turns it off. It keeps the latest run's input whatever way the run ended.
inline constexpr char kRunRecordingFileName[] = "kbz-input.txt";
// Its size limit: at 60 passes a second of steps alone (about 16 bytes each) some 18 hours. Past it the
// recording ends with a line saying so.
inline constexpr uint64_t kRunRecordingLimitBytes = 64ull << 20;

// The open recording, kept in the host context.
struct RecordState {
  int fd = -1;
  int64_t pass = -1;
  bool eachPass = true;    // every pass's lines go to the file at its end (--record)
  uint64_t limit = 0;      // bytes the file may take; 0: no limit
  uint64_t written = 0;    // bytes in the file
  size_t used = 0;         // bytes waiting in the buffer
  int64_t stoppedAt = -1;  // the pass at which the size limit or a write error ended it; -1: it goes on
  std::unique_ptr<char[]> buffer;
  std::string path;  // as opened, for messages
  ~RecordState();
};

// Opens the file for writing (replacing it), for --record. False when it cannot be created.
bool RecordOpen(const std::string& path);
// Opens the run's own recording (kRunRecordingFileName in the working directory). False, with a log line,
// when it cannot be created: the run goes on without one.
bool RecordOpenForRun();
// From the fault handler: writes out what the buffer holds (async-signal-safe) and returns the recording's
// absolute path, or null when no recording is open. *stoppedAtPass is -1, or the pass at which a size limit
// or a write error ended the recording (a replay then cannot reach the crash).
const char* RecordWriteAtFault(int64_t* stoppedAtPass);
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
