// Win32-era numbers the core and the backends share: window message ids, their parameters, and result codes.
// Defined here once; only the window procedure and the backends' translation code use them.
#pragma once

#include <cstdint>

namespace kbz::win32 {

// Window messages.
inline constexpr uint32_t WM_CREATE = 0x0001;
// Each message id here has the value the window system itself gives it.
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_CLOSE = 0x0010;
// TakeMessage returns false for this id, and its wParam then holds the exit code.
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr uint32_t WM_SETCURSOR = 0x0020;
inline constexpr uint32_t WM_SETICON = 0x0080;
// The four key-down and key-up messages carry a virtual-key code in wParam; WM_CHAR between them
// carries the translated character instead.
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;

// WM_SETICON wParam.
inline constexpr uintptr_t ICON_SMALL = 0;
// Chooses which of the window's two icons a WM_SETICON replaces.
inline constexpr uintptr_t ICON_BIG = 1;

// WM_SIZE wParam.
inline constexpr uintptr_t SIZE_RESTORED = 0;
// A minimised window reports SIZE_MINIMIZED.
inline constexpr uintptr_t SIZE_MINIMIZED = 1;
inline constexpr uintptr_t SIZE_MAXIMIZED = 2;
inline constexpr uintptr_t SIZE_MAXSHOW = 3;
inline constexpr uintptr_t SIZE_MAXHIDE = 4;

// WM_ACTIVATE low word of wParam; the high word is nonzero when the window is minimised.
inline constexpr uintptr_t WA_INACTIVE = 0;
// Both WA_ACTIVE and WA_CLICKACTIVE mean the window was activated; only WA_INACTIVE means it lost
// activation.
inline constexpr uintptr_t WA_ACTIVE = 1;
inline constexpr uintptr_t WA_CLICKACTIVE = 2;

// WM_SYSCOMMAND wParam.
inline constexpr uintptr_t SC_SIZE = 0xF000;
// These values are compared against the whole wParam.
inline constexpr uintptr_t SC_MOVE = 0xF010;
inline constexpr uintptr_t SC_MINIMIZE = 0xF020;
inline constexpr uintptr_t SC_MAXIMIZE = 0xF030;
inline constexpr uintptr_t SC_CLOSE = 0xF060;
inline constexpr uintptr_t SC_MONITORPOWER = 0xF170;

// Parameter packing as the window system does it.
constexpr intptr_t MakeLParam(uint16_t low, uint16_t high) {
  // The low word fills bits 0 to 15 and the high word bits 16 to 31; for example, MakeLParam(640,
  // 480) gives 0x01E00280.
  return static_cast<intptr_t>(static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16));
}
// LowWord and HighWord undo MakeLParam: for 0x01E00280 they give 640 and 480. Bits above 31 are
// ignored.
constexpr uint16_t LowWord(uintptr_t value) { return static_cast<uint16_t>(value & 0xFFFF); }
constexpr uint16_t HighWord(uintptr_t value) { return static_cast<uint16_t>((value >> 16) & 0xFFFF); }

// Result codes (HRESULT values) of the display and sound device layers.
using Result = uint32_t;
// S_OK is the one success value listed; every other value here has the high bit set.
inline constexpr Result S_OK = 0;
inline constexpr Result E_NOTIMPL = 0x80004001;
inline constexpr Result E_NOINTERFACE = 0x80004002;
inline constexpr Result E_FAIL = 0x80004005;
inline constexpr Result E_OUTOFMEMORY = 0x8007000E;
inline constexpr Result E_INVALIDARG = 0x80070057;

// Some DirectDraw and DirectSound names are aliases of the generic codes, so a test against either
// name matches the same value.
inline constexpr Result DDERR_GENERIC = E_FAIL;
// The DirectDraw-specific codes all share the high word 0x8876.
inline constexpr Result DDERR_INVALIDMODE = 0x8876005A;
inline constexpr Result DDERR_UNSUPPORTEDMODE = 0x8876024E;
inline constexpr Result DDERR_NOEXCLUSIVEMODE = 0x887600E1;
inline constexpr Result DDERR_SURFACEBUSY = 0x887601AE;
inline constexpr Result DDERR_SURFACELOST = 0x887601C2;
inline constexpr Result DDERR_WRONGMODE = 0x8876024B;
inline constexpr Result DDERR_INVALIDPARAMS = E_INVALIDARG;
inline constexpr Result DDERR_NOCOOPERATIVELEVELSET = 0x887600D4;
inline constexpr Result DDERR_NOTLOCKED = 0x88760248;

inline constexpr Result DSERR_UNSUPPORTED = E_NOTIMPL;
inline constexpr Result DSERR_NOINTERFACE = E_NOINTERFACE;
inline constexpr Result DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
inline constexpr Result DSERR_INVALIDPARAM = E_INVALIDARG;
// The DirectSound-specific codes all share the high word 0x8878.
inline constexpr Result DSERR_ALLOCATED = 0x8878000A;
inline constexpr Result DSERR_CONTROLUNAVAIL = 0x8878001E;
inline constexpr Result DSERR_INVALIDCALL = 0x88780032;
inline constexpr Result DSERR_PRIOLEVELNEEDED = 0x88780046;
inline constexpr Result DSERR_BADFORMAT = 0x88780064;
inline constexpr Result DSERR_NODRIVER = 0x88780078;
inline constexpr Result DSERR_BUFFERLOST = 0x88780096;

// Only the top bit decides. S_OK and any value below 0x80000000 count as success, while
// DDERR_SURFACELOST (0x887601C2) counts as failure.
inline constexpr bool Failed(Result r) { return (r & 0x80000000u) != 0; }

}  // namespace kbz::win32
