// The log ring, the log file and the log lock.
#include "host/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kbz {

namespace {

// Guards the ring, its indices and g_toFile; LogLock hands out the same mutex, so a reader can
// hold it while it reads LogFirst, LogCurrent and LogLine together.
std::mutex g_logMutex;
// Null until LogAllocate and after LogFree; appends made meanwhile are dropped, though LogPrintf
// still prints them to stdout.
char* g_ring = nullptr;  // kLogRingLines x kLogLineBytes
// g_first is the oldest slot still held, and g_current is the slot the next characters go into.
int g_first = 0;
int g_current = 0;
int g_length = 0;  // characters in the current line
bool g_toFile = false;
// One formatting buffer shared by every caller, so it is only written while g_logMutex is held.
char g_format[kLogMessageBytes];

char* Line(int slot) { return g_ring + static_cast<size_t>(slot) * kLogLineBytes; }

// The log file is opened, appended to and closed for each completed line. Once the ring wraps,
// g_first stays one slot past g_current: with 4 lines, current going from 3 to 0 moves first to 1.
void CompleteLine() {
  if (g_toFile) {
    if (FILE* f = std::fopen("kbz.log", "a")) {
      std::fputs(Line(g_current), f);
      std::fputc('\n', f);
      std::fflush(f);
      std::fclose(f);
    }
  }
  g_current = (g_current + 1) % kLogRingLines;
  if (g_current <= g_first) g_first = (g_current + 1) % kLogRingLines;
  Line(g_current)[0] = '\0';
  g_length = 0;
}

void AppendLocked(const char* text) {
  if (g_ring == nullptr || text == nullptr) return;
  for (const char* p = text; *p != '\0'; ++p) {
    const char c = *p;
    if (c == '\n') {
      CompleteLine();
      continue;
    }
    // A line that reaches kLogLineBytes - 1 characters is completed early, and the rest of the
    // text goes on in the next slot.
    if (g_length >= kLogLineBytes - 1) CompleteLine();
    char* line = Line(g_current);
    line[g_length++] = c;
    line[g_length] = '\0';
  }
}

}  // namespace

void LogAllocate() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  std::free(g_ring);
  // calloc zeroes every slot, so each one reads as an empty line. If it fails, the ring stays null
  // and later appends are ignored.
  g_ring = static_cast<char*>(std::calloc(kLogRingLines, kLogLineBytes));
  g_first = 0;
  g_current = 0;
  g_length = 0;
}

void LogFree() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  std::free(g_ring);
  g_ring = nullptr;
  g_first = 0;
  g_current = 0;
  g_length = 0;
}

void LogSetToFile(bool toFile) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_toFile = toFile;
}

bool LogToFile() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  return g_toFile;
}

void LogPrintf(const char* format, ...) {
  if (format == nullptr) return;
  std::lock_guard<std::mutex> lock(g_logMutex);
  va_list args;
  va_start(args, format);
  // Longer messages are cut to kLogMessageBytes - 1 characters.
  std::vsnprintf(g_format, sizeof g_format, format, args);
  va_end(args);
  std::fputs(g_format, stdout);
  std::fflush(stdout);
  AppendLocked(g_format);
}

void LogAppend(const char* text) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  AppendLocked(text);
}

int AudioLogSink(const char* text) {
  LogPrintf("%s", text != nullptr ? text : "");
  return 0;
}

int PrintToStdout(const char* text) {
  if (text == nullptr) return 0;
  const int written = std::printf("%s", text);
  std::fflush(stdout);
  return written;
}

std::unique_lock<std::mutex> LogLock() { return std::unique_lock<std::mutex>(g_logMutex); }

// These read without taking the lock. A consistent view comes from holding LogLock around them.
int LogFirst() { return g_first; }

int LogCurrent() { return g_current; }

const char* LogLine(int slot) {
  if (g_ring == nullptr || slot < 0 || slot >= kLogRingLines) return "";
  return Line(slot);
}

}  // namespace kbz
