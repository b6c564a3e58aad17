// The headless cursors: nothing is shown, but the shape in force is recorded so that tests can check which
// cursor a name selects, whether the pointer is hidden, and the pixels and hot spot of image cursors.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/cursors.h"

namespace kbz::platform {

// One loaded cursor: a system kind, or an image.
struct HeadlessCursor {
  bool isImage = false;
  SystemCursor kind = SystemCursor::Arrow;  // when !isImage
  CursorImage image;                        // when isImage
};

class HeadlessCursors : public Cursors {
 public:
  HeadlessCursors();
  CursorHandle LoadSystemCursor(SystemCursor kind) override;
  CursorHandle LoadImageCursor(const CursorImage& image) override;
  CursorHandle SetCursor(CursorHandle cursor) override;

  // The cursor over the main window now; null while the pointer is hidden.
  const HeadlessCursor* current() const { return current_; }
  // Number of SetCursor calls so far.
  int setCount() const { return setCount_; }

 private:
  std::array<std::unique_ptr<HeadlessCursor>, kSystemCursorCount> system_;
  std::vector<std::unique_ptr<HeadlessCursor>> images_;
  HeadlessCursor* current_ = nullptr;
  int setCount_ = 0;
};

}  // namespace kbz::platform
