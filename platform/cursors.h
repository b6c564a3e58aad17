// Mouse cursor shapes over the main window: the system cursors by kind, cursors made from 1-bit pixel data
// (the host's hand), and hiding the pointer. Called on the main thread by the cursor service.
#pragma once

#include <cstdint>

namespace kbz::platform {

// An opaque cursor. Handles are owned by the Cursors object, shared (loading the same cursor twice gives the
// same handle) and valid until the backend goes away; callers never free them.
using CursorHandle = void*;

// The window system's standard shapes.
enum class SystemCursor : uint8_t {
  Arrow,     // standard arrow; the main window's own cursor until something else is set
  IBeam,     // text beam
  Wait,      // hourglass / busy
  Cross,     // crosshair
  UpArrow,   // vertical arrow
  SizeNWSE,  // diagonal resize, north-west to south-east
  SizeNESW,  // diagonal resize, north-east to south-west
  SizeWE,    // horizontal resize
  SizeNS,    // vertical resize
  SizeAll,   // four-way move
  No,        // slashed circle
  Help,      // arrow with question mark
};
inline constexpr int kSystemCursorCount = 12;

// A cursor image of 1 bit per pixel with a transparency mask. Rows top first, (width + 7) / 8 bytes per row,
// most significant bit = leftmost pixel. A pixel with its mask bit clear is transparent; otherwise its colour
// bit gives black (1) or white (0). The data must stay valid for the whole run (it is static data of the
// program), because its address identifies the cursor.
struct CursorImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t hotX = 0;  // the pixel that sits on the mouse position
  int32_t hotY = 0;
  const uint8_t* color = nullptr;
  const uint8_t* mask = nullptr;
};

class Cursors {
 public:
  virtual ~Cursors() = default;

  // The system cursor of that kind. Never null: where the window system lacks the shape, the backend shows
  // its closest equivalent or its default arrow.
  virtual CursorHandle LoadSystemCursor(SystemCursor kind) = 0;
  // The cursor drawn by an image; the same image (by address) gives the same handle. Null when it cannot
  // be made.
  virtual CursorHandle LoadImageCursor(const CursorImage& image) = 0;
  // Shows that cursor over the main window, or hides the pointer there for null. Returns the cursor that
  // was shown before (null when the pointer was hidden).
  virtual CursorHandle SetCursor(CursorHandle cursor) = 0;
};

}  // namespace kbz::platform
