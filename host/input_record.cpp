// Writing the recording of --record and the run's own.
#include "host/input_record.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "base/convert.h"
#include "base/log.h"
#include "host/host_context.h"
#include "host/input.h"
#include "platform/backend.h"
#include "platform/codes.h"
#include "platform/common/input_script.h"
#include "platform/fault_handler.h"
#include "platform/library.h"
#include "platform/pads.h"

namespace kbz {

namespace Activation = platform::Activation;
namespace Msg = platform::Msg;
namespace SizeKind = platform::SizeKind;
using platform::HighWord;
using platform::LowWord;
using platform::ScriptEvent;
using platform::ScriptEventKind;

namespace {

RecordState& Recording() { return CurrentHost().record; }

constexpr size_t kBufferBytes = 64 * 1024;
constexpr size_t kLongestLine = 512;  // a pass's step, or any event line (a pad's name is cut to 64 bytes)

// What the fault handler reads: the open recording and its absolute path, prepared when it opens.
RecordState* g_faultRecord = nullptr;
char g_faultPath[4096] = {};

// Ends the recording at the current pass; the fault handler still names it, and says where it stopped.
void Stop(RecordState& r) {
  r.stoppedAt = r.pass;
  r.used = 0;
  platform::FaultCloseFile(r.fd);
  r.fd = -1;
}

// Sends the buffer to the file. A write that fails, or a file that would pass its limit, ends the recording
// with a log line (and, at the limit, a last line in the file saying so).
void Flush(RecordState& r) {
  if (r.fd < 0 || r.used == 0) return;
  if (r.limit != 0 && r.written + r.used > r.limit) {
    char last[160];
    const int n = std::snprintf(last, sizeof last, "# recording stopped at pass %lld: the size limit of %llu bytes\n",
                                static_cast<long long>(r.pass), static_cast<unsigned long long>(r.limit));
    platform::FaultWriteBytes(r.fd, last, static_cast<size_t>(n));
    LogPrintf("Input recording stopped at pass %lld: %s reached its size limit\n", static_cast<long long>(r.pass),
              r.path.c_str());
    Stop(r);
    return;
  }
  if (!platform::FaultWriteBytes(r.fd, r.buffer.get(), r.used)) {
    const int error = errno;
    LogPrintf("Input recording stopped at pass %lld: cannot write %s (%s)\n", static_cast<long long>(r.pass),
              r.path.c_str(), std::strerror(error));
    Stop(r);
    return;
  }
  r.written += r.used;
  r.used = 0;
}

// Room for one more line in the buffer.
char* Room(RecordState& r) {
  if (kBufferBytes - r.used < kLongestLine) Flush(r);
  return r.fd >= 0 ? r.buffer.get() + r.used : nullptr;
}

void WriteLine(const ScriptEvent& event) {
  RecordState& r = Recording();
  // Event lines are formatted by the script's own writer; a pass without input formats only its step, below,
  // without allocating.
  const std::string line = platform::FormatScriptEvent(event);
  char* at = Room(r);
  if (at == nullptr) return;
  const size_t n = line.size() < kLongestLine - 1 ? line.size() : kLongestLine - 1;
  std::memcpy(at, line.data(), n);
  at[n] = '\n';
  r.used += n + 1;
}

bool Open(const std::string& path, bool eachPass, uint64_t limit) {
  RecordClose();
  RecordState& r = Recording();
  r.fd = platform::FaultOpenFile(path.c_str());
  if (r.fd < 0) return false;
  if (!r.buffer) r.buffer = std::make_unique<char[]>(kBufferBytes);
  r.pass = -1;
  r.eachPass = eachPass;
  r.limit = limit;
  r.written = 0;
  r.used = 0;
  r.stoppedAt = -1;
  r.path = path;
  static const char kHead[] =
      "# kebzo recording: the input of each main-loop pass and its elapsed time (replay with --headless "
      "--input)\n";
  std::memcpy(r.buffer.get(), kHead, sizeof kHead - 1);
  r.used = sizeof kHead - 1;
  Flush(r);
  // The path the crash report names: absolute, so that it means something wherever the report is read.
  const std::string dir = platform::WorkingDirectory();
  const std::string absolute =
      path.empty() || path[0] == '/' || (path.size() > 1 && path[1] == ':') || dir.empty() ? path : dir + "/" + path;
  const size_t n = absolute.size() < sizeof g_faultPath - 1 ? absolute.size() : sizeof g_faultPath - 1;
  g_faultRecord = nullptr;
  std::memcpy(g_faultPath, absolute.data(), n);
  g_faultPath[n] = '\0';
  g_faultRecord = &r;
  return r.fd >= 0;
}

// A mouse message's position as the frame pixel the game got, which is where a replay (whose client area
// equals the frame) puts it. Fractions of a pixel of a scaled window are cut off.
void SetPosition(intptr_t lParam, ScriptEvent* event) {
  float fx = 0, fy = 0;
  FramePosition(lParam, &fx, &fy);
  const auto coordinate = [](float v) {
    const int32_t n = TruncateToInt32(v);
    return n < 0 ? 0 : n > 65535 ? 65535 : n;
  };
  event->x = coordinate(fx);
  event->y = coordinate(fy);
}

bool PadEventOf(const platform::Message& m, ScriptEvent* event) {
  if (m.wParam >= static_cast<uintptr_t>(platform::kPadSlots)) return false;
  event->slot = static_cast<int32_t>(m.wParam);
  switch (m.id) {
    case Msg::PadConnected:
      event->kind = ScriptEventKind::PadConnect;
      event->name = platform::ScriptPadName(CurrentHost().backend->pads().Name(event->slot));
      return true;
    case Msg::PadDisconnected:
      event->kind = ScriptEventKind::PadDisconnect;
      return true;
    case Msg::PadButtonDown:
    case Msg::PadButtonUp:
      if (m.lParam < 0 || m.lParam >= static_cast<intptr_t>(std::size(platform::kPadButtonNames))) return false;
      event->kind = m.id == Msg::PadButtonDown ? ScriptEventKind::PadDown : ScriptEventKind::PadUp;
      event->control = static_cast<int32_t>(m.lParam);
      return true;
    default:  // Msg::PadAxis
      event->kind = ScriptEventKind::PadAxis;
      event->control = LowWord(static_cast<uintptr_t>(m.lParam));
      event->value = static_cast<int16_t>(HighWord(static_cast<uintptr_t>(m.lParam)));
      return event->control < static_cast<int32_t>(std::size(platform::kPadAxisNames));
  }
}

// The script event of a message; false for messages a script does not carry.
bool EventOf(const platform::Message& m, ScriptEvent* event) {
  switch (m.id) {
    case Msg::KeyDown:
    case Msg::KeyUp:
      if (m.wParam > 255) return false;
      event->kind = m.id == Msg::KeyDown ? ScriptEventKind::KeyDown : ScriptEventKind::KeyUp;
      event->code = static_cast<int32_t>(m.wParam);
      return true;
    case Msg::Char:
      event->kind = ScriptEventKind::Char;
      event->code = static_cast<int32_t>(m.wParam & 0xFF);
      return true;
    case Msg::MouseMove:
      event->kind = ScriptEventKind::MouseMove;
      SetPosition(m.lParam, event);
      return true;
    case Msg::LeftButtonDown:
    case Msg::RightButtonDown:
    case Msg::MiddleButtonDown:
    case Msg::LeftButtonUp:
    case Msg::RightButtonUp:
    case Msg::MiddleButtonUp: {
      const bool down = m.id == Msg::LeftButtonDown || m.id == Msg::RightButtonDown || m.id == Msg::MiddleButtonDown;
      event->kind = down ? ScriptEventKind::MouseDown : ScriptEventKind::MouseUp;
      event->button = (m.id == Msg::LeftButtonDown || m.id == Msg::LeftButtonUp)     ? platform::MouseButton::Left
                      : (m.id == Msg::RightButtonDown || m.id == Msg::RightButtonUp) ? platform::MouseButton::Right
                                                                                     : platform::MouseButton::Middle;
      SetPosition(m.lParam, event);
      return true;
    }
    case Msg::Activate:
      event->kind = LowWord(m.wParam) != Activation::Inactive && HighWord(m.wParam) == 0 ? ScriptEventKind::Activate
                                                                                         : ScriptEventKind::Deactivate;
      return true;
    case Msg::Size:
      // A new size is not kept: a replay's client area always equals the frame.
      event->kind = (m.wParam == SizeKind::Minimized || m.wParam == SizeKind::MaxHide) ? ScriptEventKind::Minimize
                                                                                       : ScriptEventKind::Restore;
      return true;
    case Msg::Close:
      event->kind = ScriptEventKind::Close;
      return true;
    case Msg::MouseWheel:
    case Msg::MouseHorizontalWheel: {
      const int32_t delta = static_cast<int16_t>(HighWord(m.wParam));
      event->kind = ScriptEventKind::Wheel;
      (m.id == Msg::MouseWheel ? event->y : event->x) = delta;
      return delta != 0 || m.id == Msg::MouseWheel;
    }
    case Msg::PadConnected:
    case Msg::PadDisconnected:
    case Msg::PadButtonDown:
    case Msg::PadButtonUp:
    case Msg::PadAxis:
      return PadEventOf(m, event);
    default:
      return false;
  }
}

}  // namespace

RecordState::~RecordState() {
  if (g_faultRecord == this) g_faultRecord = nullptr;
  if (fd >= 0) platform::FaultCloseFile(fd);
}

bool RecordOpen(const std::string& path) { return Open(path, true, 0); }

bool RecordOpenForRun() {
  if (Open(kRunRecordingFileName, false, kRunRecordingLimitBytes)) return true;
  const int error = errno;
  LogPrintf("Input recording off: cannot write %s (%s)\n", kRunRecordingFileName, std::strerror(error));
  return false;
}

void RecordBeginPass() {
  if (Recording().fd >= 0) ++Recording().pass;
}

void RecordMessage(const platform::Message& message) {
  if (Recording().fd < 0 || Recording().pass < 0 || Recording().pass > 0xFFFFFFFFll) return;
  ScriptEvent event;
  event.pass = static_cast<uint32_t>(Recording().pass);
  if (EventOf(message, &event)) WriteLine(event);
}

void RecordStep(uint32_t elapsedMs) {
  RecordState& r = Recording();
  if (r.fd < 0 || r.pass < 0 || r.pass > 0xFFFFFFFFll) return;
  const uint32_t ms = elapsedMs < 1 ? 1 : elapsedMs > platform::kMaxStepMs ? platform::kMaxStepMs : elapsedMs;
  // As FormatScriptEvent writes a step, without a string.
  char* at = Room(r);
  if (at == nullptr) return;
  const int n = std::snprintf(at, kLongestLine, "%lld step %u\n", static_cast<long long>(r.pass), ms);
  if (n > 0) r.used += static_cast<size_t>(n);
  // --record: pass by pass on disk, so that a session that ends in any way is there up to its last pass.
  if (r.eachPass) Flush(r);
}

void RecordClose() {
  RecordState& r = Recording();
  if (r.fd >= 0) {
    Flush(r);
    if (r.fd >= 0) platform::FaultCloseFile(r.fd);
  }
  r.fd = -1;
  g_faultRecord = nullptr;
}

const char* RecordWriteAtFault(int64_t* stoppedAtPass) {
  *stoppedAtPass = -1;
  RecordState* r = g_faultRecord;
  if (r == nullptr) return nullptr;
  if (r->fd >= 0 && r->used > 0) platform::FaultWriteBytes(r->fd, r->buffer.get(), r->used);
  r->used = 0;
  *stoppedAtPass = r->stoppedAt;
  return g_faultPath;
}

}  // namespace kbz
