// The SDL2 cursors: SDL's system cursors where SDL has the shape, small drawn ones where it has not (the
// vertical arrow and the arrow with a question mark), image cursors, and hiding through SDL_ShowCursor.
#include <array>
#include <memory>
#include <vector>

#include "platform/sdl/sdl_backend.h"

namespace kbz::platform {

namespace {

// Art for the shapes SDL lacks: 'X' black, '.' white, ' ' transparent; rows of 16 pixels.
constexpr const char* kUpArrowArt[] = {
    "       X        ",  //
    "      X.X       ",  //
    "     X...X      ",  //
    "    X.....X     ",  //
    "   X.......X    ",  //
    "  X.........X   ",  //
    " X...........X  ",  //
    " XXXXX...XXXXX  ",  //
    "     X...X      ",  //
    "     X...X      ",  //
    "     X...X      ",  //
    "     X...X      ",  //
    "     X...X      ",  //
    "     X...X      ",  //
    "     X...X      ",  //
    "     X...X      ",  //
    "     XXXXX      ",  //
};
// The help cursor is 32 pixels wide so the question mark fits beside the arrow; Draw gives it the
// hotspot 0,0, the arrow's tip in the top-left corner.
constexpr const char* kHelpArt[] = {
    "X                               ",  //
    "XX             XXXXX            ",  //
    "X.X           X.....X           ",  //
    "X..X         X..XXX..X          ",  //
    "X...X        XXX  X..X          ",  //
    "X....X           X..X           ",  //
    "X.....X         X..X            ",  //
    "X......X        X..X            ",  //
    "X.......X       XXXX            ",  //
    "X........X                      ",  //
    "X.....XXXXX     XXXX            ",  //
    "X..X..X         X..X            ",  //
    "X.X X..X        XXXX            ",  //
    "XX  X..X                        ",  //
    "X    X..X                       ",  //
    "     X..X                       ",  //
    "      XX                        ",  //
};

// A drawn cursor's bits in the layout of CursorImage.
struct Drawn {
  // Owns the bit buffers that image points into, so a Drawn must outlive every use of its image;
  // holding it through unique_ptr keeps those addresses fixed.
  std::vector<uint8_t> color, mask;
  CursorImage image;
};

// Packs one bit per pixel, most significant bit first. For example, with width 16 each row takes 2
// bytes, and x = 9 lands in byte 1 with bit 0x80 >> 1 = 0x40. 'X' sets both colour and mask
// (black), '.' sets only the mask (white), and ' ' sets neither (transparent).
template <size_t Rows>
std::unique_ptr<Drawn> Draw(const char* const (&art)[Rows], int width, int hotX, int hotY) {
  auto d = std::make_unique<Drawn>();
  const int rowBytes = (width + 7) / 8;
  d->color.assign(static_cast<size_t>(rowBytes) * Rows, 0);
  d->mask.assign(static_cast<size_t>(rowBytes) * Rows, 0);
  for (size_t y = 0; y < Rows; ++y)
    for (int x = 0; x < width && art[y][x] != '\0'; ++x) {
      const size_t at = y * static_cast<size_t>(rowBytes) + static_cast<size_t>(x / 8);
      const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
      if (art[y][x] == 'X') d->color[at] |= bit;
      if (art[y][x] != ' ') d->mask[at] |= bit;
    }
  // The height is the number of art rows (17 for both arts), and the colour and mask pointers stay
  // valid because the vectors are never resized afterwards.
  d->image = CursorImage{width, static_cast<int32_t>(Rows), hotX, hotY, d->color.data(), d->mask.data()};
  return d;
}

// SDL wants the width in whole bytes; pixels of the padding stay transparent.
SDL_Cursor* CreateFromImage(const CursorImage& image) {
  // A null result covers an empty, oversized or bitless image; LoadImageCursor passes that null on
  // without caching it, so a later call tries again.
  if (image.width <= 0 || image.height <= 0 || image.width > 256 || image.height > 256 || image.color == nullptr ||
      image.mask == nullptr)
    return nullptr;
  const int rowBytes = (image.width + 7) / 8;
  std::vector<Uint8> color(image.color, image.color + static_cast<size_t>(rowBytes) * image.height);
  std::vector<Uint8> mask(image.mask, image.mask + static_cast<size_t>(rowBytes) * image.height);
  // Clears the unused low bits of each row's last byte in both planes. For example, width 13 gives
  // rowBytes 2 and spare 3, so keep is 0xF8 and the three padding pixels come out transparent.
  const int spare = rowBytes * 8 - image.width;
  if (spare > 0) {
    const auto keep = static_cast<Uint8>(0xFF << spare);
    for (int y = 0; y < image.height; ++y) {
      color[static_cast<size_t>(y * rowBytes + rowBytes - 1)] &= keep;
      mask[static_cast<size_t>(y * rowBytes + rowBytes - 1)] &= keep;
    }
  }
  return SDL_CreateCursor(color.data(), mask.data(), rowBytes * 8, image.height, image.hotX, image.hotY);
}

class SdlCursors : public Cursors {
 public:
  // Makes the arrow entry eagerly and records it as current without calling SDL_SetCursor.
  SdlCursors() { current_ = LoadSystemCursor(SystemCursor::Arrow); }
  ~SdlCursors() override {
    // After the video subsystem has shut down, SDL cursors are no longer touched. Otherwise the
    // default cursor is selected and shown before freeing, so SDL never holds a freed cursor as
    // its current one.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_ShowCursor(SDL_ENABLE);
    for (auto& c : system_)
      if (c && c->cursor != nullptr) SDL_FreeCursor(c->cursor);
    for (auto& c : images_)
      if (c->cursor != nullptr) SDL_FreeCursor(c->cursor);
  }

  // Entries are made on first request and cached, so each kind always returns the same handle. A
  // kind whose shape SDL cannot make is still cached, holding a null cursor.
  CursorHandle LoadSystemCursor(SystemCursor kind) override {
    auto index = static_cast<size_t>(kind);
    if (index >= system_.size()) index = 0;
    if (!system_[index]) system_[index] = std::make_unique<Entry>(Entry{MakeSystem(kind), nullptr});
    return system_[index].get();
  }

  // Images are matched by the address of their colour bits, not their contents. The same buffer
  // yields the same handle, while a different buffer with equal bits makes a new cursor.
  CursorHandle LoadImageCursor(const CursorImage& image) override {
    for (auto& c : images_)
      if (c->source == image.color) return c.get();
    SDL_Cursor* cursor = CreateFromImage(image);
    if (cursor == nullptr) return nullptr;
    images_.push_back(std::make_unique<Entry>(Entry{cursor, image.color}));
    return images_.back().get();
  }

  // A null handle hides the pointer. The previous handle is returned so the caller can restore it
  // later.
  CursorHandle SetCursor(CursorHandle handle) override {
    CursorHandle previous = current_;
    current_ = handle;
    if (handle == nullptr) {
      SDL_ShowCursor(SDL_DISABLE);
      return previous;
    }
    SDL_Cursor* cursor = static_cast<Entry*>(handle)->cursor;
    // A shape SDL could not make shows as the default arrow.
    SDL_SetCursor(cursor != nullptr ? cursor : SDL_GetDefaultCursor());
    SDL_ShowCursor(SDL_ENABLE);
    return previous;
  }

 private:
  struct Entry {
    SDL_Cursor* cursor;
    const uint8_t* source;  // image cursors: the image's colour bits, which identify it
  };

  SDL_Cursor* MakeSystem(SystemCursor kind) {
    switch (kind) {
      case SystemCursor::Arrow:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
      case SystemCursor::IBeam:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
      case SystemCursor::Wait:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
      case SystemCursor::Cross:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
      case SystemCursor::UpArrow:
        // The art is drawn once and kept; the hotspot 7,0 is the arrow's tip in the top row.
        if (!upArrow_) upArrow_ = Draw(kUpArrowArt, 16, 7, 0);
        return CreateFromImage(upArrow_->image);
      case SystemCursor::SizeNWSE:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENWSE);
      case SystemCursor::SizeNESW:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENESW);
      case SystemCursor::SizeWE:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE);
      case SystemCursor::SizeNS:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS);
      case SystemCursor::SizeAll:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL);
      case SystemCursor::No:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NO);
      case SystemCursor::Help:
        if (!help_) help_ = Draw(kHelpArt, 32, 0, 0);
        return CreateFromImage(help_->image);
    }
    return nullptr;
  }

  // Indexed by the SystemCursor value and filled lazily.
  std::array<std::unique_ptr<Entry>, kSystemCursorCount> system_;
  std::vector<std::unique_ptr<Entry>> images_;
  std::unique_ptr<Drawn> upArrow_, help_;
  CursorHandle current_ = nullptr;
};

}  // namespace

std::unique_ptr<Cursors> CreateSdlCursors(SdlContext&) { return std::make_unique<SdlCursors>(); }

}  // namespace kbz::platform
