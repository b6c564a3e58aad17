// The numbers the core and the backends share: window message ids, their parameters, and result codes.
// Defined here once; only the window procedure and the backends' translation code use them. The values are
// the classic window system's and stay so (scripts/check-windows-headers.sh compares each with the system
// headers' own): the log's failure lines print the result codes, and a Windows backend can pass the system's
// messages through. The names are our own and never those of the system headers' macros, so that such a
// backend can include <windows.h> before these headers.
#pragma once

#include <cstdint>

namespace kbz::platform {

// Window messages (Message::id, and the message argument of a WindowProc).
namespace Msg {
inline constexpr uint32_t Create = 0x0001;
inline constexpr uint32_t Destroy = 0x0002;
inline constexpr uint32_t Move = 0x0003;
inline constexpr uint32_t Size = 0x0005;
inline constexpr uint32_t Activate = 0x0006;
inline constexpr uint32_t Close = 0x0010;
inline constexpr uint32_t Quit = 0x0012;
inline constexpr uint32_t EraseBackground = 0x0014;
inline constexpr uint32_t SetCursor = 0x0020;
inline constexpr uint32_t SetIcon = 0x0080;
inline constexpr uint32_t KeyDown = 0x0100;
inline constexpr uint32_t KeyUp = 0x0101;
inline constexpr uint32_t Char = 0x0102;
inline constexpr uint32_t SysKeyDown = 0x0104;
inline constexpr uint32_t SysKeyUp = 0x0105;
inline constexpr uint32_t SysCommand = 0x0112;
inline constexpr uint32_t MouseMove = 0x0200;
inline constexpr uint32_t LeftButtonDown = 0x0201;
inline constexpr uint32_t LeftButtonUp = 0x0202;
inline constexpr uint32_t RightButtonDown = 0x0204;
inline constexpr uint32_t RightButtonUp = 0x0205;
inline constexpr uint32_t MiddleButtonDown = 0x0207;
inline constexpr uint32_t MiddleButtonUp = 0x0208;
// The wheels: the high word of wParam is the signed movement in 1/120 of a notch (positive: away from the
// user, or to the right for the horizontal wheel); lParam is the pointer's position (not read by the core).
inline constexpr uint32_t MouseWheel = 0x020A;
inline constexpr uint32_t MouseHorizontalWheel = 0x020E;
// Gamepads: messages of the backends' own, in the window system's application range (no system message has
// these numbers). wParam is the slot 0..3. PadButtonDown/Up: lParam is the button, 0..14 in the order of
// kebzo/ext.h's KBZ_PAD_A..KBZ_PAD_DPRIGHT. PadAxis: lParam is MakeLParam(axis 0..5 in the order of
// KBZ_PAD_AXIS_*, the new value as an int16_t bit pattern). A slot's first message is PadConnected; after
// PadDisconnected the slot may be reused by the next pad.
inline constexpr uint32_t PadConnected = 0x8101;
inline constexpr uint32_t PadDisconnected = 0x8102;
inline constexpr uint32_t PadButtonDown = 0x8103;
inline constexpr uint32_t PadButtonUp = 0x8104;
inline constexpr uint32_t PadAxis = 0x8105;
}  // namespace Msg

// Msg::SetIcon wParam: which of the window's icons.
namespace Icon {
inline constexpr uintptr_t Small = 0;
inline constexpr uintptr_t Big = 1;
}  // namespace Icon

// Msg::Size wParam: how the window was resized.
namespace SizeKind {
inline constexpr uintptr_t Restored = 0;
inline constexpr uintptr_t Minimized = 1;
inline constexpr uintptr_t Maximized = 2;
inline constexpr uintptr_t MaxShow = 3;
inline constexpr uintptr_t MaxHide = 4;
}  // namespace SizeKind

// Msg::Activate low word of wParam; the high word is nonzero when the window is minimised.
namespace Activation {
inline constexpr uintptr_t Inactive = 0;
inline constexpr uintptr_t Active = 1;
inline constexpr uintptr_t ClickActive = 2;
}  // namespace Activation

// Msg::SysCommand wParam.
namespace SysCommand {
inline constexpr uintptr_t Size = 0xF000;
inline constexpr uintptr_t Move = 0xF010;
inline constexpr uintptr_t Minimize = 0xF020;
inline constexpr uintptr_t Maximize = 0xF030;
inline constexpr uintptr_t Close = 0xF060;
inline constexpr uintptr_t MonitorPower = 0xF170;
}  // namespace SysCommand

// Parameter packing as the window system does it.
constexpr intptr_t MakeLParam(uint16_t low, uint16_t high) {
  return static_cast<intptr_t>(static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16));
}
constexpr uint16_t LowWord(uintptr_t value) { return static_cast<uint16_t>(value & 0xFFFF); }
constexpr uint16_t HighWord(uintptr_t value) { return static_cast<uint16_t>((value >> 16) & 0xFFFF); }

// Result codes of the display and sound device layers: Ok, or a failure value with the top bit set (the
// classic component-object result values, which the failure lines of the log print).
using Result = uint32_t;
inline constexpr Result Ok = 0;

// Failures any layer may report.
namespace Error {
inline constexpr Result NotImplemented = 0x80004001;
inline constexpr Result NoInterface = 0x80004002;
inline constexpr Result Fail = 0x80004005;
inline constexpr Result OutOfMemory = 0x8007000E;
inline constexpr Result InvalidArg = 0x80070057;
}  // namespace Error

// Failures of the display device.
namespace DisplayError {
inline constexpr Result Generic = Error::Fail;
inline constexpr Result InvalidMode = 0x88760078;
inline constexpr Result UnsupportedMode = 0x8876024E;
inline constexpr Result NoExclusiveMode = 0x887600E1;
inline constexpr Result SurfaceBusy = 0x887601AE;
inline constexpr Result SurfaceLost = 0x887601C2;
inline constexpr Result WrongMode = 0x8876024B;
inline constexpr Result InvalidParams = Error::InvalidArg;
inline constexpr Result NoCooperativeLevelSet = 0x887600D4;
inline constexpr Result NotLocked = 0x88760248;
}  // namespace DisplayError

// Failures of the sound device.
namespace SoundError {
inline constexpr Result Unsupported = Error::NotImplemented;
inline constexpr Result NoInterface = Error::NoInterface;
inline constexpr Result OutOfMemory = Error::OutOfMemory;
inline constexpr Result InvalidParam = Error::InvalidArg;
inline constexpr Result Allocated = 0x8878000A;
inline constexpr Result ControlUnavailable = 0x8878001E;
inline constexpr Result InvalidCall = 0x88780032;
inline constexpr Result PriorityNeeded = 0x88780046;
inline constexpr Result BadFormat = 0x88780064;
inline constexpr Result NoDriver = 0x88780078;
inline constexpr Result BufferLost = 0x88780096;
}  // namespace SoundError

inline constexpr bool Failed(Result r) { return (r & 0x80000000u) != 0; }

}  // namespace kbz::platform
