// Cursors: the SetCursorShape service, the cursor names, and the host's own hand cursor.
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/cursors.h"
#include "resources/cursors.h"
#include "resources/resources.h"
#include "resources/resources_state.h"

namespace kbz {

namespace {

using platform::SystemCursor;

// The hand: 32 x 32, index finger up, black outline ('X'), white fill ('.'), the rest transparent. The hot
// spot (13, 9) is the top of the fingertip.
constexpr int kHandSize = 32;
constexpr const char* kHandArt[kHandSize] = {
    "                                ",  //
    "                                ",  //
    "                                ",  //
    "                                ",  //
    "                                ",  //
    "                                ",  //
    "                                ",  //
    "                                ",  //
    "                                ",  //
    "            XXX                 ",  // row 9: the fingertip
    "           X...X                ",  //
    "           X...X                ",  //
    "           X...X                ",  //
    "           X...X                ",  //
    "           X...XXX              ",  //
    "           X...X..XXX           ",  //
    "           X...X..X..XXX        ",  //
    "           X...X..X..X..X       ",  //
    "       XXX X...X..X..X..X       ",  //
    "       X..XX...X..X..X..X       ",  //
    "       X...X............X       ",  //
    "        X..X............X       ",  //
    "        X...............X       ",  //
    "         X..............X       ",  //
    "         X.............X        ",  //
    "          X............X        ",  //
    "          X...........X         ",  //
    "           X..........X         ",  //
    "           X..........X         ",  //
    "           XXXXXXXXXXXX         ",  //
    "                                ",  //
    "                                ",  //
};

using HandBits = std::array<uint8_t, kHandSize * kHandSize / 8>;

// One bit per pixel, most significant bit leftmost: set where the art has one of the given characters.
constexpr HandBits HandPlane(char a, char b) {
  HandBits bits{};
  for (int y = 0; y < kHandSize; ++y)
    for (int x = 0; x < kHandSize; ++x) {
      const char c = kHandArt[y][x];
      if (c == a || c == b) bits[y * (kHandSize / 8) + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  return bits;
}

constexpr HandBits kHandColor = HandPlane('X', 'X');  // black
constexpr HandBits kHandMask = HandPlane('X', '.');   // drawn

struct NamedCursor {
  const char* name;
  SystemCursor kind;
};

// Compared in this order, exactly and case-sensitively.
constexpr NamedCursor kNamedCursors[] = {
    {"ARROW", SystemCursor::Arrow},       {"IBEAM", SystemCursor::IBeam},     {"WAIT", SystemCursor::Wait},
    {"CROSS", SystemCursor::Cross},       {"UPARROW", SystemCursor::UpArrow}, {"SIZENWSE", SystemCursor::SizeNWSE},
    {"SIZENESW", SystemCursor::SizeNESW}, {"SIZEWE", SystemCursor::SizeWE},   {"SIZENS", SystemCursor::SizeNS},
    {"SIZEALL", SystemCursor::SizeAll},   {"NO", SystemCursor::No},           {"HELP", SystemCursor::Help},
};

constexpr char kHandName[] = "FINGER_POINT";

}  // namespace

const platform::CursorImage& HandCursorImage() {
  static const platform::CursorImage image{kHandSize, kHandSize, 13, 9, kHandColor.data(), kHandMask.data()};
  return image;
}

void SetCursorSource(platform::Cursors* cursors) { CurrentResources().cursors = cursors; }

void* SetCursorShape(const char* name) {
  platform::Cursors* cursors = CurrentResources().cursors;
  if (cursors == nullptr) return nullptr;
  if (name == nullptr) return cursors->SetCursor(nullptr);
  platform::CursorHandle cursor = nullptr;
  if (std::strcmp(name, kHandName) == 0) {
    cursor = cursors->LoadImageCursor(HandCursorImage());
  } else {
    for (const NamedCursor& named : kNamedCursors) {
      if (std::strcmp(name, named.name) == 0) {
        cursor = cursors->LoadSystemCursor(named.kind);
        break;
      }
    }
  }
  // Unknown names (and a hand the window system could not make) give the standard arrow.
  if (cursor == nullptr) cursor = cursors->LoadSystemCursor(SystemCursor::Arrow);
  return cursors->SetCursor(cursor);
}

}  // namespace kbz
