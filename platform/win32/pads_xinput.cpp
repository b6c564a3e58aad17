// Gamepads on Windows through XInput, loaded when pads are first used (xinput1_4.dll, else xinput1_3.dll,
// else xinput9_1_0.dll, from the system folder only; none of them: no pads). Polled once per main-loop pass;
// changes become the pad messages of codes.h, posted to the main window. XInput's controller numbers are
// mapped to slots in the order the pads connect. Sticks and triggers are reported as SDL2 reports them (the
// contract's scale): sticks -32768..32767 with y growing downwards, triggers 0..32767.
#include "platform/win32/pads_xinput.h"

#include <xinput.h>

#include <algorithm>
#include <array>

#include "platform/codes.h"

namespace kbz::platform {

namespace {

using GetStateFn = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

// XInput's button bits in the order of the contract's buttons (A, B, X, Y, back, guide, start, left stick,
// right stick, left shoulder, right shoulder, pad up, down, left, right). XInput reports no guide button.
constexpr std::array<WORD, 15> kButtonBits = {
    XINPUT_GAMEPAD_A,
    XINPUT_GAMEPAD_B,
    XINPUT_GAMEPAD_X,
    XINPUT_GAMEPAD_Y,
    XINPUT_GAMEPAD_BACK,
    0,
    XINPUT_GAMEPAD_START,
    XINPUT_GAMEPAD_LEFT_THUMB,
    XINPUT_GAMEPAD_RIGHT_THUMB,
    XINPUT_GAMEPAD_LEFT_SHOULDER,
    XINPUT_GAMEPAD_RIGHT_SHOULDER,
    XINPUT_GAMEPAD_DPAD_UP,
    XINPUT_GAMEPAD_DPAD_DOWN,
    XINPUT_GAMEPAD_DPAD_LEFT,
    XINPUT_GAMEPAD_DPAD_RIGHT,
};

// A disconnected controller is asked again only this often: XInput is slow to answer for an empty port.
constexpr DWORD kEmptyPortPollMs = 1000;

int16_t StickDown(SHORT up) { return static_cast<int16_t>(std::clamp(-static_cast<int32_t>(up), -32768, 32767)); }
int16_t Trigger(BYTE value) { return static_cast<int16_t>(static_cast<int32_t>(value) * 32767 / 255); }

}  // namespace

XInputPads::XInputPads(Win32Window& window) : window_(window) {}

XInputPads::~XInputPads() {
  if (library_ != nullptr) FreeLibrary(library_);
}

void XInputPads::Open() {
  if (opened_) return;
  opened_ = true;
  for (const char* name : {"xinput1_4.dll", "xinput1_3.dll", "xinput9_1_0.dll"}) {
    library_ = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library_ == nullptr) continue;
    getState_ = reinterpret_cast<void*>(GetProcAddress(library_, "XInputGetState"));
    if (getState_ != nullptr) break;
    FreeLibrary(library_);
    library_ = nullptr;
  }
}

std::string XInputPads::Name(int32_t slot) {
  return slot >= 0 && slot < kPadSlots ? names_[static_cast<size_t>(slot)] : std::string();
}

void XInputPads::Post(uint32_t id, int32_t slot, intptr_t lParam) {
  if (window_.hwnd() != nullptr) PostMessageA(window_.hwnd(), id, static_cast<WPARAM>(slot), lParam);
}

void XInputPads::Poll() {
  if (getState_ == nullptr || window_.hwnd() == nullptr) return;
  const auto getState = reinterpret_cast<GetStateFn>(getState_);
  const DWORD now = GetTickCount();
  for (DWORD port = 0; port < kPorts; ++port) {
    Port& p = ports_[port];
    if (p.slot < 0 && p.asked && now - p.lastAsked < kEmptyPortPollMs) continue;
    p.asked = true;
    p.lastAsked = now;
    XINPUT_STATE state{};
    const bool connected = getState(port, &state) == ERROR_SUCCESS;
    if (!connected) {
      if (p.slot >= 0) {
        Post(Msg::PadDisconnected, p.slot, 0);
        slotTaken_[static_cast<size_t>(p.slot)] = false;
        p.slot = -1;
      }
      continue;
    }
    if (p.slot < 0) {
      // The first free slot; a pad beyond the slots waits until one is free.
      for (int32_t slot = 0; slot < kPadSlots; ++slot) {
        if (slotTaken_[static_cast<size_t>(slot)]) continue;
        slotTaken_[static_cast<size_t>(slot)] = true;
        p.slot = slot;
        names_[static_cast<size_t>(slot)] = "XInput controller";
        p.buttons = 0;
        p.axes.fill(0);
        Post(Msg::PadConnected, slot, 0);
        break;
      }
      if (p.slot < 0) continue;
    }
    const XINPUT_GAMEPAD& pad = state.Gamepad;
    for (size_t button = 0; button < kButtonBits.size(); ++button) {
      const WORD bit = kButtonBits[button];
      if (bit == 0) continue;
      const bool down = (pad.wButtons & bit) != 0, was = (p.buttons & bit) != 0;
      if (down != was) Post(down ? Msg::PadButtonDown : Msg::PadButtonUp, p.slot, static_cast<intptr_t>(button));
    }
    p.buttons = pad.wButtons;
    const std::array<int16_t, 6> axes = {pad.sThumbLX,
                                         StickDown(pad.sThumbLY),
                                         pad.sThumbRX,
                                         StickDown(pad.sThumbRY),
                                         Trigger(pad.bLeftTrigger),
                                         Trigger(pad.bRightTrigger)};
    for (size_t axis = 0; axis < axes.size(); ++axis) {
      if (axes[axis] == p.axes[axis]) continue;
      p.axes[axis] = axes[axis];
      Post(Msg::PadAxis, p.slot, MakeLParam(static_cast<uint16_t>(axis), static_cast<uint16_t>(axes[axis])));
    }
  }
}

}  // namespace kbz::platform
