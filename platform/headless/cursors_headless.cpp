// The headless cursors: shared cursor records and the one in force.
#include "platform/headless/cursors_headless.h"

#include "platform/headless/headless_backend.h"

namespace kbz::platform {

// The arrow record is created here and becomes the one in force, so current() is non-null until
// SetCursor is given null.
HeadlessCursors::HeadlessCursors() {
  // The window's own cursor is the arrow until something else is set.
  current_ = static_cast<HeadlessCursor*>(LoadSystemCursor(SystemCursor::Arrow));
}

// Each kind gets one record, made on its first request and returned again afterwards, so asking
// twice for a kind yields the same handle; a kind at or past kSystemCursorCount yields null.
CursorHandle HeadlessCursors::LoadSystemCursor(SystemCursor kind) {
  const auto index = static_cast<size_t>(kind);
  if (index >= system_.size()) return nullptr;
  if (!system_[index]) {
    system_[index] = std::make_unique<HeadlessCursor>();
    system_[index]->kind = kind;
  }
  return system_[index].get();
}

CursorHandle HeadlessCursors::LoadImageCursor(const CursorImage& image) {
  if (image.width <= 0 || image.height <= 0 || image.color == nullptr || image.mask == nullptr) return nullptr;
  // A match compares the pixel pointers, not the pixels, plus size and hot spot; a match returns
  // the earlier handle instead of adding a record. Records live in images_ as long as this object,
  // and their addresses stay put as the vector grows.
  for (const auto& c : images_)
    if (c->image.color == image.color && c->image.mask == image.mask && c->image.width == image.width &&
        c->image.height == image.height && c->image.hotX == image.hotX && c->image.hotY == image.hotY)
      return c.get();
  auto cursor = std::make_unique<HeadlessCursor>();
  cursor->isImage = true;
  cursor->image = image;
  images_.push_back(std::move(cursor));
  return images_.back().get();
}

CursorHandle HeadlessCursors::SetCursor(CursorHandle cursor) {
  // Every call counts, even one that sets the cursor already in force; null hides the pointer, and
  // the previous cursor is returned.
  ++setCount_;
  HeadlessCursor* previous = current_;
  current_ = static_cast<HeadlessCursor*>(cursor);
  return previous;
}

std::unique_ptr<Cursors> CreateHeadlessCursors(HeadlessContext&) { return std::make_unique<HeadlessCursors>(); }

}  // namespace kbz::platform
