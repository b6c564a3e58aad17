// Cursor shapes by name on the headless backend, which records the cursor in force: the name table, unknown
// names, hiding and showing again, the previous-cursor result, and the pixels of the host's hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/headless/cursors_headless.h"
#include "resources/cursors.h"
#include "resources/resources.h"

namespace kbz {
namespace {

using platform::HeadlessCursor;
using platform::SystemCursor;

class Cursors : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::BackendOptions options;
    options.headless = true;
    std::string error;
    backend_ = platform::CreateBackend(options, &error);
    ASSERT_NE(backend_, nullptr) << error;
    SetCursorSource(backend_->cursors());
    cursors_ = dynamic_cast<platform::HeadlessCursors*>(backend_->cursors());
    ASSERT_NE(cursors_, nullptr);
  }
  void TearDown() override { SetCursorSource(nullptr); }

  std::unique_ptr<platform::Backend> backend_;
  platform::HeadlessCursors* cursors_ = nullptr;
};

TEST_F(Cursors, EachNameSelectsItsShape) {
  const struct {
    const char* name;
    SystemCursor kind;
  } cases[] = {
      {"ARROW", SystemCursor::Arrow},
      {"IBEAM", SystemCursor::IBeam},
      {"WAIT", SystemCursor::Wait},
      {"CROSS", SystemCursor::Cross},
      {"UPARROW", SystemCursor::UpArrow},
      {"SIZENWSE", SystemCursor::SizeNWSE},
      {"SIZENESW", SystemCursor::SizeNESW},
      {"SIZEWE", SystemCursor::SizeWE},
      {"SIZENS", SystemCursor::SizeNS},
      {"SIZEALL", SystemCursor::SizeAll},
      {"NO", SystemCursor::No},
      {"HELP", SystemCursor::Help},
      // Anything else is the arrow: case matters, and so does every character.
      {"arrow", SystemCursor::Arrow},
      {"Wait", SystemCursor::Arrow},
      {"", SystemCursor::Arrow},
      {"CROSS ", SystemCursor::Arrow},
      {"SIZE", SystemCursor::Arrow},
      {"finger_point", SystemCursor::Arrow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.name + "'");
    SetCursorShape("SIZEALL");  // something else first, so that each case changes the cursor
    if (c.kind == SystemCursor::SizeAll) SetCursorShape("NO");
    SetCursorShape(c.name);
    const HeadlessCursor* shown = cursors_->current();
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->isImage);
    EXPECT_EQ(static_cast<int>(shown->kind), static_cast<int>(c.kind));
  }
}

TEST_F(Cursors, ResultIsThePreviousCursorAndNullHides) {
  const void* windowCursor = cursors_->current();  // the window's own arrow
  ASSERT_NE(windowCursor, nullptr);
  EXPECT_EQ(SetCursorShape("WAIT"), windowCursor);
  const void* wait = cursors_->current();
  EXPECT_EQ(SetCursorShape("WAIT"), wait);  // the same shape is the same shared cursor
  EXPECT_EQ(SetCursorShape(nullptr), wait);
  EXPECT_EQ(cursors_->current(), nullptr);
  EXPECT_EQ(SetCursorShape(nullptr), nullptr);  // still hidden
  EXPECT_EQ(SetCursorShape("no such cursor"), nullptr);
  EXPECT_EQ(cursors_->current(), windowCursor);  // shown again, as the arrow
  EXPECT_EQ(SetCursorShape("FINGER_POINT"), windowCursor);
  const void* hand = cursors_->current();
  EXPECT_EQ(SetCursorShape("FINGER_POINT"), hand);
  EXPECT_EQ(cursors_->setCount(), 7);
}

// Pixel (x, y) of the hand: 'X' black, '.' white, ' ' transparent.
char HandPixel(const platform::CursorImage& image, int x, int y) {
  const int rowBytes = (image.width + 7) / 8;
  const int at = y * rowBytes + x / 8;
  const int bit = 0x80 >> (x % 8);
  if ((image.mask[at] & bit) == 0) return ' ';
  return (image.color[at] & bit) != 0 ? 'X' : '.';
}

TEST_F(Cursors, TheHandIsOutlinedInBlackWithItsHotSpotAtTheFingertip) {
  SetCursorShape("FINGER_POINT");
  const HeadlessCursor* shown = cursors_->current();
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(shown->isImage);
  const platform::CursorImage& hand = shown->image;
  EXPECT_EQ(&hand.color[0], &HandCursorImage().color[0]);
  ASSERT_EQ(hand.width, 32);
  ASSERT_EQ(hand.height, 32);
  EXPECT_EQ(hand.hotX, 13);
  EXPECT_EQ(hand.hotY, 9);
  // The fingertip: the topmost drawn row is 9, the hot spot is on its black outline, white below it.
  int top = -1, black = 0, white = 0;
  for (int y = 0; y < 32 && top < 0; ++y)
    for (int x = 0; x < 32; ++x)
      if (HandPixel(hand, x, y) != ' ') top = y;
  EXPECT_EQ(top, 9);
  EXPECT_EQ(HandPixel(hand, 13, 9), 'X');
  EXPECT_EQ(HandPixel(hand, 13, 8), ' ');
  EXPECT_EQ(HandPixel(hand, 13, 10), '.');
  // A finger, not a block: a column of white three pixels wide below the tip, closed by black on both sides.
  for (int y = 10; y < 14; ++y)
    EXPECT_EQ(std::string() + HandPixel(hand, 11, y) + HandPixel(hand, 12, y) + HandPixel(hand, 13, y) +
                  HandPixel(hand, 14, y) + HandPixel(hand, 15, y) + HandPixel(hand, 16, y),
              "X...X ")
        << y;
  // Black outline all round: no white pixel touches a transparent one or the edge.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const char p = HandPixel(hand, x, y);
      black += p == 'X';
      white += p == '.';
      if (p != '.') continue;
      ASSERT_TRUE(x > 0 && y > 0 && x < 31 && y < 31) << x << "," << y;
      for (const auto& d : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
        EXPECT_NE(HandPixel(hand, x + d.first, y + d.second), ' ') << x << "," << y;
    }
  EXPECT_GT(white, 100);
  EXPECT_GT(black, 50);
}

TEST_F(Cursors, WithoutABackendNothingHappens) {
  SetCursorSource(nullptr);
  EXPECT_EQ(SetCursorShape("WAIT"), nullptr);
  SetCursorSource(backend_->cursors());
  EXPECT_EQ(cursors_->setCount(), 0);
}

}  // namespace
}  // namespace kbz
