// The crash report. Everything the report needs is prepared at start-up and at module load; the report itself
// runs inside the fault handler and only formats into fixed buffers and writes through the platform.
#include "host/crash_report.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "base/log.h"
#include "host/input_record.h"
#include "kebzo/ext.h"
#include "platform/fault_handler.h"

namespace kbz {

namespace {

// Sizes each stored path, the report path and, with room to spare, the line buffer; CopyBounded
// cuts a longer path to 4095 bytes plus the terminator.
constexpr size_t kPathBytes = 4096;
// Report collects at most this many frames; a deeper stack is cut off at the 64th.
constexpr int kMaxFrames = 64;

// An image's address range [start, end), the base its offsets are counted from, and its path, all
// in fixed storage so the fault handler reads them without allocating.
struct Image {
  uintptr_t start = 0, end = 0, base = 0;
  char path[kPathBytes] = {};
};

// The marks ModuleCallScope sets and Report reads, kept in atomics so the handler reads whole
// values; g_call holds a ModuleCall as its int32_t value.
std::atomic<int32_t> g_call{static_cast<int32_t>(ModuleCall::None)};
// The scope destructor never restores this, so it keeps the latest frame begun even after Update
// returns.
std::atomic<int64_t> g_frame{0};
// The kind and three arguments of the event being delivered; Report reads them only while g_call
// is OnEvent.
std::atomic<int32_t> g_eventKind{0};
std::atomic<intptr_t> g_eventArgs[3];

// Filled once by InstallCrashReports; when the lookup failed its range stays empty and Inside
// never matches it.
Image g_program;
Image g_module;  // start == end: no module loaded
// Made absolute at install time, so the handler only opens it and computes nothing.
char g_reportPath[kPathBytes] = {};

// Copies at most size - 1 bytes and always terminates, so size must be at least 1: a 5000-byte
// path into 4096 bytes keeps its first 4095.
void CopyBounded(char* to, size_t size, const std::string& from) {
  const size_t n = std::min(from.size(), size - 1);
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

// A line under construction in a fixed buffer; nothing here allocates.
class Line {
 public:
  // Appends until the buffer holds its size minus one characters and drops the rest silently; a
  // null text appends nothing.
  Line& Text(const char* text) {
    for (const char* p = text != nullptr ? text : ""; *p != '\0' && length_ + 1 < sizeof buffer_; ++p)
      buffer_[length_++] = *p;
    buffer_[length_] = '\0';
    return *this;
  }
  // Digits come out lowest first and are reversed behind "0x", with no leading zeros: 0x1a2 yields
  // "2a1", written as "0x1a2"; zero still gives "0x0" because the do loop emits one digit.
  Line& Hex(uintptr_t value) {
    char digits[2 + 2 * sizeof value + 1];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[value & 0xF];
      value >>= 4;
    } while (value != 0);
    char text[sizeof digits + 2] = {'0', 'x'};
    for (int i = 0; i < n; ++i) text[2 + i] = digits[n - 1 - i];
    text[2 + n] = '\0';
    return Text(text);
  }
  // The magnitude is negated in unsigned arithmetic, so INT64_MIN needs no overflowing negation;
  // -305 gives digits "503", written as "-305".
  Line& Dec(int64_t value) {
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
      digits[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    char text[sizeof digits + 2];
    int t = 0;
    if (negative) text[t++] = '-';
    while (n > 0) text[t++] = digits[--n];
    text[t] = '\0';
    return Text(text);
  }
  const char* c_str() const { return buffer_; }
  void Clear() {
    length_ = 0;
    buffer_[0] = '\0';
  }

 private:
  char buffer_[kPathBytes + 256] = {};
  size_t length_ = 0;
};

// One shared line: Report and its helpers build a single line at a time and must clear it after
// each write.
Line g_line;

// Standard error first, then the report file, whose handle may be negative when the open failed.
void WriteBoth(int file, const char* text) {
  platform::FaultWrite(platform::kFaultStderr, text);
  platform::FaultWrite(file, text);
}

// Adds the newline, writes, and clears, so the next line starts empty.
void WriteLineBoth(int file) {
  g_line.Text("\n");
  WriteBoth(file, g_line.c_str());
  g_line.Clear();
}

// None and any value outside the enum fall through to the host-code text.
const char* CallName(ModuleCall call) {
  switch (call) {
    case ModuleCall::GetInterface:
      return "KP_GetInterface";
    case ModuleCall::Init:
      return "Init";
    case ModuleCall::Update:
      return "Update";
    case ModuleCall::OnEvent:
      return "OnEvent";
    case ModuleCall::Shutdown:
      return "Shutdown";
    case ModuleCall::None:
      break;
  }
  return "none (host code)";
}

struct EventKindName {
  int32_t kind;
  const char* name;
};

// Every kind OnEvent receives: the classic ones and those the extension interface's event mask asks for.
constexpr EventKindName kEventNames[] = {
    {EV_CHAR, "EV_CHAR"},
    {EV_MOUSE_DOWN, "EV_MOUSE_DOWN"},
    {EV_CONSOLE_LINE, "EV_CONSOLE_LINE"},
    {EV_KEY_DOWN, "EV_KEY_DOWN"},
    {EV_KEY_UP, "EV_KEY_UP"},
    {EV_MOUSE_UP, "EV_MOUSE_UP"},
    {EV_WHEEL, "EV_WHEEL"},
    {EV_PAD_CONNECTED, "EV_PAD_CONNECTED"},
    {EV_PAD_DISCONNECTED, "EV_PAD_DISCONNECTED"},
    {EV_PAD_BUTTON_DOWN, "EV_PAD_BUTTON_DOWN"},
    {EV_PAD_BUTTON_UP, "EV_PAD_BUTTON_UP"},
};

// A linear search; an unknown kind prints "event", and Report prints the number beside it.
const char* EventName(int32_t kind) {
  for (const EventKindName& e : kEventNames)
    if (e.kind == kind) return e.name;
  return "event";
}

// Half-open; an image with start == end contains nothing, which is how "no module loaded" never
// matches.
bool Inside(const Image& image, uintptr_t address) { return address >= image.start && address < image.end; }

// Walks the ring from LogFirst to LogCurrent inclusive, wrapping: with 8 slots, first 6 and
// current 2 it writes 6, 7, 0, 1, 2. Only an empty current slot is skipped. The file alone gets
// these lines.
void WriteLogRing(int file) {
  platform::FaultWrite(file, "log, the latest lines:\n");
  const int current = LogCurrent();
  for (int slot = LogFirst();; slot = (slot + 1) % kLogRingLines) {
    const char* line = LogLine(slot);
    if (slot != current || *line != '\0') {
      platform::FaultWrite(file, line);
      platform::FaultWrite(file, "\n");
    }
    if (slot == current) break;
  }
}

// The frames one a line, as the system's symbol lookup writes them ("file(+offset) [address]"), except that a
// frame in the game module names the file the "fault at:" line names, with the offset in that file: under
// --watch the library the system loaded is a private copy, already deleted, which the symbol tools cannot
// open, while the module's own file holds the same bytes at the same offsets.
void WriteBacktrace(int file, void* const* frames, int count) {
  for (int i = 0; i < count; ++i) {
    const auto address = reinterpret_cast<uintptr_t>(frames[i]);
    if (Inside(g_module, address)) {
      // The offset is from the module's base: address 0x7f0010 with base 0x7f0000 prints "+0x10".
      g_line.Text(g_module.path).Text("(+").Hex(address - g_module.base).Text(") [").Hex(address).Text("]");
      WriteLineBoth(file);
    } else {
      // One frame at a time, so frames written by the platform and module frames written here keep
      // the stack's order.
      platform::FaultWriteFrames(platform::kFaultStderr, &frames[i], 1);
      platform::FaultWriteFrames(file, &frames[i], 1);
    }
  }
}

// Lines go out in a fixed order: banner, signal, callback, fault site, module, recording,
// backtrace; then the log ring to the file only and a closing summary to standard error only.
void Report(const platform::FaultInfo& fault) {
  // A negative handle means the open failed; standard error still gets every line, and the end
  // reports the failure.
  const int file = platform::FaultOpenFile(g_reportPath);
  WriteBoth(file, "*** kebzo crashed ***\n");

  g_line.Text("signal: ").Text(fault.signalName).Text(" (").Text(fault.description).Text(")");
  if (fault.hasFaultAddress) g_line.Text(", fault address ").Hex(fault.faultAddress);
  WriteLineBoth(file);

  const auto call = static_cast<ModuleCall>(g_call.load());
  g_line.Text("callback: ");
  // The marks describe the main thread only, so a fault elsewhere is never blamed on a module
  // callback.
  if (!fault.mainThread) {
    g_line.Text("none (host code on another thread than the main one: the mixer's or the sound device's)");
  } else {
    g_line.Text(CallName(call));
    if (call == ModuleCall::OnEvent) {
      const int32_t kind = g_eventKind.load();
      g_line.Text(" (").Text(EventName(kind)).Text(" ").Dec(kind).Text(": ");
      // For EV_CONSOLE_LINE the first argument prints in hex, for every other kind in decimal.
      if (kind == EV_CONSOLE_LINE)
        g_line.Hex(static_cast<uintptr_t>(g_eventArgs[0].load()));
      else
        g_line.Dec(g_eventArgs[0].load());
      g_line.Text(" ").Dec(g_eventArgs[1].load()).Text(" ").Dec(g_eventArgs[2].load()).Text(")");
    }
  }
  g_line.Text(", frame ").Dec(g_frame.load());
  WriteLineBoth(file);

  void* frames[kMaxFrames];
  const int frameCount = platform::FaultBacktrace(fault.instructionAddress, frames, kMaxFrames);
  // The handler's instruction address, else the innermost frame, else 0 for unknown.
  const uintptr_t pc = fault.instructionAddress != 0 ? fault.instructionAddress
                       : frameCount > 0              ? reinterpret_cast<uintptr_t>(frames[0])
                                                     : 0;
  g_line.Text("fault at: ");
  // The module is checked before the program, and each match prints as path+offset from that
  // image's base.
  if (pc != 0 && Inside(g_module, pc))
    g_line.Text(g_module.path).Text("+").Hex(pc - g_module.base);
  else if (pc != 0 && Inside(g_program, pc))
    g_line.Text(g_program.path).Text("+").Hex(pc - g_program.base);
  else if (pc != 0)
    g_line.Hex(pc).Text(" (outside kebzo and the game module: see the backtrace)");
  else
    g_line.Text("unknown (see the backtrace)");
  WriteLineBoth(file);
  // A fault outside the module (an abort, a service given a bad pointer): the innermost call from it.
  if (!Inside(g_module, pc)) {
    // Starts after frame 0 and stops at the first module address, so only the innermost return
    // address into the module is written.
    for (int i = 1; i < frameCount; ++i) {
      const auto address = reinterpret_cast<uintptr_t>(frames[i]);
      if (!Inside(g_module, address)) continue;
      g_line.Text("called from the game module at: ").Text(g_module.path).Text("+").Hex(address - g_module.base);
      g_line.Text(" (a return address)");
      WriteLineBoth(file);
      break;
    }
  }

  // Printed only while a module range is noted.
  if (g_module.start != g_module.end) {
    g_line.Text("game module: ").Text(g_module.path).Text(", loaded at ").Hex(g_module.start);
    WriteLineBoth(file);
  }

  // The run's input up to this pass, for a replay that reaches the same callback and frame.
  int64_t stoppedAt = -1;
  // A null result means no recording; stoppedAt stays -1 unless the recording ended before this
  // pass.
  if (const char* recording = RecordWriteAtFault(&stoppedAt)) {
    g_line.Text("input recording: ").Text(recording);
    if (stoppedAt >= 0)
      g_line.Text(" (it stopped at pass ").Dec(stoppedAt).Text(": a replay does not reach this crash)");
    else
      g_line.Text(" (replay: kebzo --headless --input ").Text(recording).Text(")");
    WriteLineBoth(file);
  }

  WriteBoth(file, "backtrace:\n");
  WriteBacktrace(file, frames, frameCount);

  // The log ring is written, and the file closed, only when the open succeeded.
  if (file >= 0) {
    WriteLogRing(file);
    platform::FaultCloseFile(file);
    g_line.Text("report and latest log lines written to ").Text(g_reportPath);
  } else {
    g_line.Text("could not write ").Text(g_reportPath);
  }
  // Only standard error gets the summary, which ends with the status the handler was installed
  // with.
  g_line.Text("; exit status ").Dec(kExitCrashed).Text("\n");
  platform::FaultWrite(platform::kFaultStderr, g_line.c_str());
  g_line.Clear();
}

}  // namespace

// Saves the call mark and the event fields; the frame is not saved.
ModuleCallScope::ModuleCallScope(ModuleCall call)
    : previous_(static_cast<ModuleCall>(g_call.load())),
      previousKind_(g_eventKind.load()),
      previousArgs_{g_eventArgs[0].load(), g_eventArgs[1].load(), g_eventArgs[2].load()} {
  g_call.store(static_cast<int32_t>(call));
}

// The frame goes in before the Update mark, so a fault that sees Update reads the new frame
// number.
ModuleCallScope::ModuleCallScope(int64_t frame) : ModuleCallScope(ModuleCall::None) {
  g_frame.store(frame);
  g_call.store(static_cast<int32_t>(ModuleCall::Update));
}

// The event fields go in before the OnEvent mark, so a fault that sees OnEvent reads this event;
// between the delegated store and the last one the mark reads None.
ModuleCallScope::ModuleCallScope(const ModuleEvent& event) : ModuleCallScope(ModuleCall::None) {
  g_eventKind.store(event.kind);
  g_eventArgs[0].store(event.arg1);
  g_eventArgs[1].store(event.arg2);
  g_eventArgs[2].store(event.arg3);
  g_call.store(static_cast<int32_t>(ModuleCall::OnEvent));
}

// The call mark is restored last, after the event fields, so an outer OnEvent mark never shows
// with the inner event's arguments.
ModuleCallScope::~ModuleCallScope() {
  g_eventKind.store(previousKind_);
  for (int i = 0; i < 3; ++i) g_eventArgs[i].store(previousArgs_[i]);
  g_call.store(static_cast<int32_t>(previous_));
}

void InstallCrashReports() {
  const std::string dir = platform::WorkingDirectory();
  // An empty working directory leaves the bare file name.
  CopyBounded(g_reportPath, sizeof g_reportPath, dir.empty() ? kCrashFileName : dir + "/" + kCrashFileName);
  platform::ImageRange range;
  std::string path;
  if (platform::ProgramImageRange(&range, &path)) {
    g_program.start = range.start;
    g_program.end = range.end;
    g_program.base = range.base;
  }
  // Copied even when the lookup failed, in which case the range stays empty.
  CopyBounded(g_program.path, sizeof g_program.path, path);
  // Installed last, so Report never runs before the paths and range are ready.
  platform::InstallFaultHandler(Report, kExitCrashed);
}

void CrashNoteModule(platform::LibraryHandle library, const char* fileName) {
  Image image;
  platform::ImageRange range;
  // A null library or a failed lookup leaves image empty, with no range, an empty path and base 0,
  // which clears the noted module.
  if (library != nullptr && platform::LibraryImageRange(library, &range)) {
    image.start = range.start;
    image.end = range.end;
    image.base = range.base;
    CopyBounded(image.path, sizeof image.path, platform::AbsoluteLibraryPath(fileName));
  }
  // Hide the old range before the new path goes in, so that a fault meanwhile never pairs them wrongly.
  g_module.end = g_module.start;
  // The whole fixed array is copied, terminator included.
  std::memcpy(g_module.path, image.path, sizeof image.path);
  g_module.base = image.base;
  g_module.start = image.start;
  // End is stored last, so the range turns non-empty only after path, base and start are in place.
  g_module.end = image.end;
}

}  // namespace kbz
