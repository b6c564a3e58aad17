// What the two fault handlers (fault_handler.cpp, fault_handler_windows.cpp) share: text built without
// allocating, the names the report gives the signals, the frames the handler adds dropped from a backtrace,
// and one report at a time. Everything here may run inside the handler: no allocation, no locks, no stdio.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/fault_handler.h"

namespace kbz::platform {

// A line of text in a fixed buffer; what does not fit is cut off (the buffer always ends in a zero).
class FaultText {
 public:
  FaultText& Text(const char* text);  // null adds nothing
  // "0x" and the value's lower-case hexadecimal digits.
  FaultText& Hex(uint64_t value);
  // The hexadecimal digits alone, at least minDigits of them (zeros in front), in upper case when asked.
  FaultText& HexDigits(uint64_t value, int minDigits, bool upperCase);
  FaultText& Dec(int64_t value);
  const char* c_str() const { return buffer_; }
  size_t size() const { return length_; }
  void Clear();

 private:
  char buffer_[4352] = {};
  size_t length_ = 0;
};

// The faults the handlers name by the C runtime's signal, with the description the report gives: SIGSEGV,
// SIGBUS where the system has it, SIGFPE, SIGILL, SIGABRT.
struct FaultSignal {
  int number;
  const char* name;
  const char* description;
};
// The table, and its size in *count.
const FaultSignal* FaultSignals(int* count);
// Names fault after the signal: its number, name and description; "signal" / "fatal signal" for one outside the
// table.
void NameFault(int signalNumber, FaultInfo* fault);

// Drops the frames in front of the faulting instruction (those of the handler itself) when the instruction is
// among the first count; returns the number of frames kept, moved to the front.
int DropHandlerFrames(uintptr_t instructionAddress, void** frames, int count);

// One report at a time: the first thread to fault writes it and returns from here. A second fault on that
// thread (inside the report) calls endNow; a fault on any other thread calls waitForever, as the first report
// ends the process.
template <class ThreadId>
void EnterFaultReport(std::atomic<ThreadId>& reporting, ThreadId self, void (*endNow)(), void (*waitForever)()) {
  ThreadId expected{};
  if (reporting.compare_exchange_strong(expected, self)) return;
  if (expected == self) endNow();
  for (;;) waitForever();
}

}  // namespace kbz::platform
