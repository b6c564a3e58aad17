// The extension interface: its table, opt-in input events, key snapshots, wheel totals, pads, frame pacing
// and the per-user folder.
#include "host/ext.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "base/convert.h"
#include "base/log.h"
#include "host/host_context.h"
#include "host/window_proc.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/pads.h"
#include "platform/user_files.h"
#include "render/render.h"
#include "resources/resources.h"

namespace kbz {

namespace {

ExtInputState& State() { return CurrentHost().ext; }

bool InRange(int32_t index) { return index >= 0 && index < kInputSlots; }

// The event kinds this host knows: KEY_DOWN to PAD_BUTTON_UP.
constexpr uint32_t kKnownEvents = KBZ_EVENT_BIT(EV_PAD_BUTTON_UP + 1) - 1u;
constexpr uint32_t kPadEvents = KBZ_EVENT_BIT(EV_PAD_CONNECTED) | KBZ_EVENT_BIT(EV_PAD_DISCONNECTED) |
                                KBZ_EVENT_BIT(EV_PAD_BUTTON_DOWN) | KBZ_EVENT_BIT(EV_PAD_BUTTON_UP);

bool Wants(int32_t kind) { return (State().eventMask & KBZ_EVENT_BIT(kind)) != 0; }

int32_t SaturatingAdd(int32_t a, int32_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

void OpenPads() {
  ExtInputState& s = State();
  if (s.padsOpen || CurrentHost().backend == nullptr) return;
  s.padsOpen = true;
  CurrentHost().backend->pads().Open();
}

// Copies what a caller's parameter struct covers of ours: its size field stays as the caller set it.
template <typename T>
void CopyOut(const T& ours, T* theirs) {
  if (theirs == nullptr || theirs->size <= static_cast<int32_t>(sizeof(int32_t))) return;
  const size_t n = static_cast<size_t>(theirs->size) < sizeof(T) ? static_cast<size_t>(theirs->size) : sizeof(T);
  std::memcpy(reinterpret_cast<char*>(theirs) + sizeof(int32_t), reinterpret_cast<const char*>(&ours) + sizeof(int32_t),
              n - sizeof(int32_t));
}

void ExtDrawBitmapTinted(Bitmap* bitmap, int32_t x, int32_t y, const Rect* src, uint32_t tint) {
  DrawBitmapTinted(bitmap, x, y, src, tint);
}

void ExtDrawBitmapTransformed(Bitmap* bitmap, const Rect* src, const KbzTransform* transform) {
  DrawBitmapTransformed(bitmap, src, transform);
}

int32_t ExtReadWholeFile(const char* path, void* buffer, int32_t capacity) {
  return platform::ReadWholeFile(path, buffer, capacity);
}

int32_t ExtWriteWholeFile(const char* path, const void* data, int32_t count) {
  const int32_t result = platform::WriteWholeFile(path, data, count);
  if (result != 0 && path != nullptr && count >= 0 && (data != nullptr || count == 0)) {
    const int error = errno;
    LogPrintf("WriteWholeFile: '%s' not written (%s); the previous file is kept\n", path, std::strerror(error));
  }
  return result;
}

constexpr KbzExt kTable = {
    sizeof(KbzExt),
    KBZ_EXT_VERSION,
    ExtDrawBitmapTinted,
    ExtDrawBitmapTransformed,
    ExtDrawTextEx,
    ExtMeasureText,
    SetEventMask,
    GetKeyFrame,
    GetWheel,
    GetPad,
    SetFramePacing,
    GetUserDir,
    ExtReadWholeFile,
    ExtWriteWholeFile,
};

}  // namespace

const KbzExt* ExtTable() { return &kTable; }

// Input.

void ExtKeyDown(int32_t index, bool repeatFlag) {
  if (!InRange(index)) return;
  ExtInputState& s = State();
  const bool repeat = repeatFlag || s.held[index] != 0;
  s.pending[index] |= static_cast<uint8_t>(repeat ? KBZ_KEY_REPEATED : KBZ_KEY_PRESSED);
  s.held[index] = 1;
  if (Wants(EV_KEY_DOWN)) SendModuleEvent(EV_KEY_DOWN, index, repeat ? 1 : 0, 0);
}

void ExtKeyTaken(int32_t index) {
  if (InRange(index) && State().held[index] == 0) State().taken[index] = 1;
}

void ExtKeyUp(int32_t index, bool consoleTaking) {
  if (!InRange(index)) return;
  ExtInputState& s = State();
  const bool wasHeld = s.held[index] != 0;
  const bool wasTaken = s.taken[index] != 0;
  if (wasHeld) s.pending[index] |= static_cast<uint8_t>(KBZ_KEY_RELEASED);
  s.held[index] = 0;
  s.taken[index] = 0;
  if ((wasHeld || (!wasTaken && !consoleTaking)) && Wants(EV_KEY_UP)) SendModuleEvent(EV_KEY_UP, index, 0, 0);
}

void ExtButtonDown(int32_t index) {
  ExtInputState& s = State();
  s.pending[index] |= static_cast<uint8_t>(s.held[index] != 0 ? KBZ_KEY_REPEATED : KBZ_KEY_PRESSED);
  s.held[index] = 1;
}

void ExtButtonUp(int32_t index, intptr_t lParam) {
  ExtInputState& s = State();
  if (s.held[index] != 0) s.pending[index] |= static_cast<uint8_t>(KBZ_KEY_RELEASED);
  s.held[index] = 0;
  if (!Wants(EV_MOUSE_UP)) return;
  float fx = 0, fy = 0;
  FramePosition(lParam, &fx, &fy);
  SendModuleEvent(EV_MOUSE_UP, TruncateToInt32(fx), TruncateToInt32(fy), index);
}

void ExtWheel(int32_t dx, int32_t dy) {
  ExtInputState& s = State();
  s.wheelX = SaturatingAdd(s.wheelX, dx);
  s.wheelY = SaturatingAdd(s.wheelY, dy);
  if (Wants(EV_WHEEL)) SendModuleEvent(EV_WHEEL, dy, dx, 0);
}

void ExtPadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  namespace Msg = platform::Msg;
  if (wParam >= KBZ_PAD_SLOTS) return;
  const auto slot = static_cast<int32_t>(wParam);
  ExtInputState::Pad& pad = State().pads[slot];
  switch (message) {
    case Msg::PadConnected:
      pad = ExtInputState::Pad{};
      pad.connected = true;
      if (Wants(EV_PAD_CONNECTED)) SendModuleEvent(EV_PAD_CONNECTED, slot, 0, 0);
      break;
    case Msg::PadDisconnected:
      if (!pad.connected) return;
      pad = ExtInputState::Pad{};
      if (Wants(EV_PAD_DISCONNECTED)) SendModuleEvent(EV_PAD_DISCONNECTED, slot, 0, 0);
      break;
    case Msg::PadButtonDown:
    case Msg::PadButtonUp: {
      if (!pad.connected || lParam < 0 || lParam >= KBZ_PAD_BUTTON_COUNT) return;
      const uint32_t bit = 1u << lParam;
      const bool down = message == Msg::PadButtonDown;
      pad.buttons = down ? (pad.buttons | bit) : (pad.buttons & ~bit);
      const int32_t kind = down ? EV_PAD_BUTTON_DOWN : EV_PAD_BUTTON_UP;
      if (Wants(kind)) SendModuleEvent(kind, slot, lParam, 0);
      break;
    }
    case Msg::PadAxis: {
      const uint16_t axis = platform::LowWord(static_cast<uintptr_t>(lParam));
      if (!pad.connected || axis >= KBZ_PAD_AXIS_COUNT) return;
      pad.axes[axis] = static_cast<int16_t>(platform::HighWord(static_cast<uintptr_t>(lParam)));
      break;
    }
    default:
      break;
  }
}

void LatchInputFrame() {
  ExtInputState& s = State();
  for (int i = 0; i < kInputSlots; ++i) {
    s.frame[i] = static_cast<uint8_t>(s.pending[i] | (s.held[i] != 0 ? KBZ_KEY_DOWN : 0u));
    s.pending[i] = 0;
  }
  s.frameWheelX = s.wheelX;
  s.frameWheelY = s.wheelY;
  s.wheelX = 0;
  s.wheelY = 0;
}

uint32_t SetEventMask(uint32_t mask) {
  ExtInputState& s = State();
  const uint32_t previous = s.eventMask;
  s.eventMask = mask & kKnownEvents;
  if ((s.eventMask & kPadEvents) != 0) OpenPads();
  return previous;
}

uint32_t GetKeyFrame(int32_t index) { return InRange(index) ? State().frame[index] : 0u; }

void GetWheel(int32_t* dx, int32_t* dy) {
  if (dx != nullptr) *dx = State().frameWheelX;
  if (dy != nullptr) *dy = State().frameWheelY;
}

int32_t GetPad(int32_t slot, KbzPadState* state) {
  OpenPads();
  KbzPadState out{};
  out.size = sizeof out;
  const bool connected = slot >= 0 && slot < KBZ_PAD_SLOTS && State().pads[slot].connected;
  if (connected) {
    const ExtInputState::Pad& pad = State().pads[slot];
    out.buttons = pad.buttons;
    std::memcpy(out.axes, pad.axes, sizeof out.axes);
    const std::string name = CurrentHost().backend->pads().Name(slot);
    size_t n = name.size() < sizeof out.name - 1 ? name.size() : sizeof out.name - 1;
    // Never half a UTF-8 sequence at the cut.
    if (n < name.size())
      while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    std::memcpy(out.name, name.data(), n);
  }
  CopyOut(out, state);
  return connected ? 1 : 0;
}

// Pacing.

int32_t SetFramePacing(int32_t mode, int32_t hz) {
  HostContext& host = CurrentHost();
  PacingState& p = host.pacing;
  if (mode != KBZ_PACING_NONE && mode != KBZ_PACING_CAP && mode != KBZ_PACING_VSYNC) return p.mode;
  if (mode == KBZ_PACING_CAP && (hz < 1 || hz > 1000)) return p.mode;
  platform::Display* display = host.backend != nullptr ? host.backend->display() : nullptr;
  const bool displayVsync = mode == KBZ_PACING_VSYNC && display != nullptr && display->SetVsync(true);
  if (p.displayVsync && !displayVsync && display != nullptr) display->SetVsync(false);
  p.displayVsync = displayVsync;
  p.mode = mode;
  p.started = false;
  if (mode == KBZ_PACING_CAP) {
    p.capHz = hz;
  } else if (mode == KBZ_PACING_VSYNC && !displayVsync) {
    // No blank to wait for: the display's refresh rate by the clock.
    const int32_t rate = display != nullptr ? display->RefreshRate() : 0;
    p.capHz = rate >= 1 && rate <= 1000 ? rate : 60;
  } else {
    p.capHz = 0;
  }
  return p.mode;
}

void PaceFrame() {
  HostContext& host = CurrentHost();
  PacingState& p = host.pacing;
  if (p.capHz == 0) return;
  platform::Clock& clock = host.backend->clock();
  const uint32_t now = clock.Milliseconds();
  if (!p.started) {
    p.started = true;
    p.t0 = now;
    p.k = 0;
    return;
  }
  if (++p.k >= p.capHz) {  // a whole second: move t0 on, so that k stays small
    p.k -= p.capHz;
    p.t0 += 1000;
  }
  const uint32_t deadline = p.t0 + static_cast<uint32_t>(p.k * 1000 / p.capHz);
  const auto ahead = static_cast<int32_t>(deadline - now);
  if (ahead > 0) {
    clock.Sleep(static_cast<uint32_t>(ahead));
  } else if (static_cast<int64_t>(-static_cast<int64_t>(ahead)) * p.capHz > 1000) {
    // More than a period late: start over from now rather than run frames back to back to catch up.
    p.t0 = now;
    p.k = 0;
  }
}

// Files.

bool ValidUserDirName(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const char* p = name; *p != '\0'; ++p) {
    const char c = *p;
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
                    c == '_' || c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

int32_t GetUserDir(const char* org, const char* app, char* buffer, int32_t capacity) {
  if (!ValidUserDirName(org) || !ValidUserDirName(app) || buffer == nullptr || capacity < 1) return -1;
  platform::Backend* backend = CurrentHost().backend;
  if (backend == nullptr) return -1;
  const std::string root = backend->UserDataRoot();
  std::string path;
  if (!platform::MakeUserFolder(root, org, app, &path)) {
    LogPrintf("GetUserDir: cannot make the per-user folder '%s/%s' under '%s'\n", org, app, root.c_str());
    return -1;
  }
  if (path.size() + 1 > static_cast<size_t>(capacity)) return -1;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<int32_t>(path.size());
}

// Text.

int32_t ExtDrawTextEx(Font* font, int32_t x, int32_t y, const char* text, int32_t flags, int32_t wrapWidth,
                      uint32_t tint) {
  return DrawTextTinted(font, x, y, text, flags, wrapWidth, tint);
}

int32_t ExtMeasureText(Font* font, const char* text, int32_t flags, int32_t wrapWidth, KbzTextMetrics* metrics) {
  KbzTextMetrics m{};
  m.size = sizeof m;
  const int32_t advance = MeasureTextLayout(font, text, flags, wrapWidth, &m);
  CopyOut(m, metrics);
  return advance;
}

}  // namespace kbz
