// Fatal faults: one handler for the signals that end a process by a fault (on Linux SIGSEGV, SIGBUS, SIGFPE,
// SIGILL and SIGABRT), run on a stack of its own, and the async-signal-safe output it may use. The host
// writes the report; the platform catches the fault, puts the desktop's display mode back and ends the
// process.
//
// The reporter runs inside the handler: it may only read memory and call the Fault* functions below (no
// allocation, no locks, no stdio). Everything it needs must be prepared beforehand.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kbz::platform {

struct FaultInfo {
  int signalNumber = 0;
  const char* signalName = "";       // "SIGSEGV", ...
  const char* description = "";      // "invalid memory access", ...
  bool hasFaultAddress = false;      // false for a signal that concerns no address (an abort)
  uintptr_t faultAddress = 0;        // the address the fault concerns (for SIGSEGV and SIGBUS the one accessed)
  uintptr_t instructionAddress = 0;  // the faulting instruction; 0 when unknown
  bool mainThread = true;            // the fault happened on the thread that installed the handler
};

using FaultReporter = void (*)(const FaultInfo& fault);

// Installs the handler from the main thread, once; call it early. After the reporter returns the handler
// asks the backend to put the desktop's display mode back (best effort, given two seconds) and ends the
// process with exitStatus. A second fault while the report is written ends the process at once with the
// same status.
bool InstallFaultHandler(FaultReporter reporter, int exitStatus);

class Backend;
// The backend whose display the handler puts back after a fault; the program sets it once the backend is
// created and clears it before the backend goes. Null: nothing to put back.
void SetFaultBackend(Backend* backend);

// The standard error stream's descriptor.
inline constexpr int kFaultStderr = 2;
// Creates (or empties) a file for writing; -1 on failure.
int FaultOpenFile(const char* path);
void FaultCloseFile(int fd);
// Writes a zero-terminated text (null writes nothing).
void FaultWrite(int fd, const char* text);
// Writes size bytes; false when the system wrote fewer (errno tells why). Also usable outside the handler.
bool FaultWriteBytes(int fd, const char* data, size_t size);
// The faulting thread's stack, innermost first, as code addresses: the faulting instruction, then return
// addresses. Frames inside the handler itself are left out when the faulting instruction is among them.
// Returns the number of frames stored.
int FaultBacktrace(uintptr_t instructionAddress, void** frames, int capacity);
// Writes frames one a line, with the symbols the system knows.
void FaultWriteFrames(int fd, void* const* frames, int count);

}  // namespace kbz::platform
