// The Windows cursors: the system's own shapes, cursors made from the 1-bit images (the host's hand), and
// hiding. The core's window procedure answers Msg::SetCursor itself, so the shape set here stays until the
// next SetCursor.
#include <array>
#include <vector>

#include "platform/win32/win32_backend.h"

namespace kbz::platform {

namespace {

constexpr int32_t kMaxCursorSide = 256;

// The system's cursor resource for each kind (the IDC_* numbers).
constexpr std::array<uint16_t, kSystemCursorCount> kSystemIds = {
    32512,  // Arrow
    32513,  // IBeam
    32514,  // Wait
    32515,  // Cross
    32516,  // UpArrow
    32642,  // SizeNWSE
    32643,  // SizeNESW
    32644,  // SizeWE
    32645,  // SizeNS
    32646,  // SizeAll
    32648,  // No
    32651,  // Help
};

// A cursor from an image: the system's masks have rows of whole 16-bit words; AND 1 = transparent,
// AND 0 with XOR 0 = black, XOR 1 = white.
HCURSOR CreateFromImage(HINSTANCE instance, const CursorImage& image) {
  if (image.width <= 0 || image.height <= 0 || image.width > kMaxCursorSide || image.height > kMaxCursorSide ||
      image.color == nullptr || image.mask == nullptr)
    return nullptr;
  const size_t sourceRow = static_cast<size_t>((image.width + 7) / 8);
  const size_t targetRow = static_cast<size_t>((image.width + 15) / 16 * 2);
  std::vector<uint8_t> andBits(targetRow * static_cast<size_t>(image.height), 0xFF);
  std::vector<uint8_t> xorBits(targetRow * static_cast<size_t>(image.height), 0x00);
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      const size_t from = static_cast<size_t>(y) * sourceRow + static_cast<size_t>(x / 8);
      const size_t to = static_cast<size_t>(y) * targetRow + static_cast<size_t>(x / 8);
      const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
      if ((image.mask[from] & bit) == 0) continue;
      andBits[to] &= static_cast<uint8_t>(~bit);
      if ((image.color[from] & bit) == 0) xorBits[to] |= bit;
    }
  }
  return CreateCursor(instance, image.hotX, image.hotY, image.width, image.height, andBits.data(), xorBits.data());
}

class Win32Cursors : public Cursors {
 public:
  explicit Win32Cursors(Win32Context& context) : instance_(context.window.instance()) {
    current_ = LoadSystemCursor(SystemCursor::Arrow);
  }
  ~Win32Cursors() override {
    ::SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(kSystemIds[0])));
    for (auto& c : images_) DestroyCursor(c.cursor);
  }

  CursorHandle LoadSystemCursor(SystemCursor kind) override {
    auto index = static_cast<size_t>(kind);
    if (index >= kSystemIds.size()) index = 0;
    // Shared system cursors: never destroyed.
    HCURSOR cursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(kSystemIds[index]));
    if (cursor == nullptr) cursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(kSystemIds[0]));
    return cursor;
  }

  CursorHandle LoadImageCursor(const CursorImage& image) override {
    for (const Made& c : images_)
      if (c.source == image.color) return c.cursor;
    HCURSOR cursor = CreateFromImage(instance_, image);
    if (cursor == nullptr) return nullptr;
    images_.push_back(Made{cursor, image.color});
    return cursor;
  }

  CursorHandle SetCursor(CursorHandle cursor) override {
    CursorHandle previous = current_;
    current_ = cursor;
    ::SetCursor(static_cast<HCURSOR>(cursor));  // null hides the pointer
    return previous;
  }

 private:
  struct Made {
    HCURSOR cursor;
    const uint8_t* source;  // the image's colour bits, which identify it
  };

  HINSTANCE instance_;
  std::vector<Made> images_;
  CursorHandle current_ = nullptr;
};

}  // namespace

std::unique_ptr<Cursors> CreateWin32Cursors(Win32Context& context) { return std::make_unique<Win32Cursors>(context); }

}  // namespace kbz::platform
