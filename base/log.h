// The host log: every message goes to standard output, completed lines into a ring of the latest 511 lines
// (read by the developer console) and, when switched on, into "kbz.log". One lock serialises it because the
// mixer logs from its feeding thread.
#pragma once

#include <cstdint>
#include <mutex>

namespace kbz {

inline constexpr int kLogRingLines = 512;
inline constexpr int kLogLineBytes = 128;  // 127 characters and the terminating zero
inline constexpr int kLogMessageBytes = 1024;

// Allocates the ring (all zero) and resets the indices; frees it. Nothing may log after LogFree.
void LogAllocate();
void LogFree();

// Whether completed lines are appended to "kbz.log" (set once by ReadConfig).
void LogSetToFile(bool toFile);
bool LogToFile();

// What one run may add to "kbz.log" (the file is kept across runs): past it the run writes one last line
// saying so, and its later lines reach standard output and the ring only. Counted from LogAllocate.
inline constexpr uint64_t kLogFileRunLimit = 16ull << 20;
// A smaller limit for tests (0: back to kLogFileRunLimit).
void LogSetFileLimitForTesting(uint64_t bytes);

// Formats with printf rules (messages cut at 1023 characters), writes to standard output, then appends to
// the ring. The service Log is this function.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends text to the ring character by character; a "\n" or a full line completes the current line.
void LogAppend(const char* text);

// The mixer's log callbacks: into the host log (never used as a format), or to standard output only.
int AudioLogSink(const char* text);
int PrintToStdout(const char* text);

// Read access for the console: hold the lock while reading.
std::unique_lock<std::mutex> LogLock();
int LogFirst();                 // oldest line still in the ring
int LogCurrent();               // the line in progress
const char* LogLine(int slot);  // slot 0..511; "" when the ring does not exist

}  // namespace kbz
