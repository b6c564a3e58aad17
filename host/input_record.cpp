// Writing the recording of --record.
#include "host/input_record.h"

#include <cstdio>
#include <iterator>

#include "host/host_context.h"
#include "host/window_proc.h"
#include "platform/backend.h"
#include "platform/codes.h"
#include "platform/headless/input_script.h"
#include "platform/pads.h"
#include "render/convert.h"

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

void WriteLine(const ScriptEvent& event) {
  const std::string line = platform::FormatScriptEvent(event);
  std::fprintf(Recording().file, "%s\n", line.c_str());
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

bool RecordOpen(const std::string& path) {
  RecordClose();
  Recording().file = std::fopen(path.c_str(), "w");
  if (Recording().file == nullptr) return false;
  Recording().pass = -1;
  std::fputs(
      "# kebzo recording: the input of each main-loop pass and its elapsed time (replay with --headless "
      "--input)\n",
      Recording().file);
  return true;
}

void RecordBeginPass() {
  if (Recording().file != nullptr) ++Recording().pass;
}

void RecordMessage(const platform::Message& message) {
  if (Recording().file == nullptr || Recording().pass < 0 || Recording().pass > 0xFFFFFFFFll) return;
  ScriptEvent event;
  event.pass = static_cast<uint32_t>(Recording().pass);
  if (EventOf(message, &event)) WriteLine(event);
}

void RecordStep(uint32_t elapsedMs) {
  if (Recording().file == nullptr || Recording().pass < 0 || Recording().pass > 0xFFFFFFFFll) return;
  ScriptEvent event;
  event.pass = static_cast<uint32_t>(Recording().pass);
  event.kind = ScriptEventKind::Step;
  event.code = static_cast<int32_t>(elapsedMs < 1                      ? 1
                                    : elapsedMs > platform::kMaxStepMs ? platform::kMaxStepMs
                                                                       : elapsedMs);
  WriteLine(event);
  // Pass by pass on disk, so that a session that ends in a crash is there up to its last pass.
  std::fflush(Recording().file);
}

void RecordClose() {
  if (Recording().file != nullptr) std::fclose(Recording().file);
  Recording().file = nullptr;
}

}  // namespace kbz
