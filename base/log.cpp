// The log ring, the log file and the log lock.
#include "base/log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kbz {

namespace {

std::mutex g_logMutex;
char* g_ring = nullptr;  // kLogRingLines x kLogLineBytes
// g_first is the oldest slot still kept; g_current is the slot being written.
int g_first = 0;
int g_current = 0;
int g_length = 0;  // characters in the current line
bool g_toFile = false;
uint64_t g_fileLimit = kLogFileRunLimit;
uint64_t g_fileBytes = 0;    // what this run added to kbz.log
bool g_fileEnded = false;    // this run's limit was reached
bool g_fileFailing = false;  // the latest write failed (reported once until one succeeds)
// Shared formatting buffer, written only while g_logMutex is held.
char g_format[kLogMessageBytes];

char* Line(int slot) { return g_ring + static_cast<size_t>(slot) * kLogLineBytes; }

// Appends a completed line to kbz.log, within this run's limit. A file that cannot be opened or written (a
// read-only folder, a full disk) is reported once on standard error; the run goes on.
void WriteFileLine(const char* text) {
  if (g_fileEnded) return;
  const size_t length = std::strlen(text);
  char last[160];
  // A line that, with its newline, would pass the limit is replaced by a closing notice, and every
  // later line is dropped; with a limit of 1000, 990 bytes used and a 20-byte line, 1011 is over.
  if (g_fileBytes + length + 1 > g_fileLimit) {
    std::snprintf(last, sizeof last, "kbz.log: this run's lines end here, at the limit of %llu bytes a run",
                  static_cast<unsigned long long>(g_fileLimit));
    text = last;
    g_fileEnded = true;
  }
  FILE* f = std::fopen("kbz.log", "a");
  bool ok = f != nullptr;
  if (ok) {
    ok = std::fputs(text, f) >= 0 && std::fputc('\n', f) != EOF;
    // The file is closed even after a failed write, and a failed close also counts as a failure.
    ok = std::fclose(f) == 0 && ok;
  }
  // errno is saved before anything else can change it, so the report names the failure of the open
  // or write.
  const int error = errno;
  if (ok) {
    g_fileBytes += std::strlen(text) + 1;
    g_fileFailing = false;
  } else if (!g_fileFailing) {
    g_fileFailing = true;
    std::fprintf(stderr, "kebzo: cannot write kbz.log (%s); the log goes on to standard output only\n",
                 std::strerror(error));
  }
}

void CompleteLine() {
  if (g_toFile) WriteFileLine(Line(g_current));
  g_current = (g_current + 1) % kLogRingLines;
  // Once writing wraps onto the oldest slot, the oldest moves one past the current, so first is
  // always current+1 after a wrap; with 4 slots and 4 lines, current is 0 and first is 1.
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
    // A line that would overflow its slot is completed there and the text goes on in the next
    // slot.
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
  // calloc leaves every slot an empty string; the file counters reset too, so each allocation
  // starts a fresh per-run limit.
  g_ring = static_cast<char*>(std::calloc(kLogRingLines, kLogLineBytes));
  g_fileBytes = 0;
  g_fileEnded = false;
  g_fileFailing = false;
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

void LogSetFileLimitForTesting(uint64_t bytes) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  // 0 restores the default limit rather than allowing no bytes.
  g_fileLimit = bytes != 0 ? bytes : kLogFileRunLimit;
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
  std::vsnprintf(g_format, sizeof g_format, format, args);
  va_end(args);
  // Standard output and the ring are written under the same lock, so both show messages in the
  // same order.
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

// Returns the log mutex already locked; hold it around LogFirst, LogCurrent and LogLine, which do
// not lock on their own.
std::unique_lock<std::mutex> LogLock() { return std::unique_lock<std::mutex>(g_logMutex); }

int LogFirst() { return g_first; }

int LogCurrent() { return g_current; }

const char* LogLine(int slot) {
  // A missing ring or an out-of-range slot gives an empty string rather than null.
  if (g_ring == nullptr || slot < 0 || slot >= kLogRingLines) return "";
  return Line(slot);
}

}  // namespace kbz
