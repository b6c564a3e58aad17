// The headless main window: a message queue fed by the input script, a client area equal to the frame
// size on a virtual screen, and the window-system behaviour the core relies on (Msg::Close destroys the
// window, destruction sends Msg::Destroy, activation follows the script).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/common/input_script.h"
#include "platform/common/message_queue.h"
#include "platform/pads.h"

namespace kbz::platform {

// The input script's pads: always open (their messages come with the script's lines), named by the
// script's connect lines.
class HeadlessPads : public Pads {
 public:
  void Open() override {}
  std::string Name(int32_t slot) override {
    return slot >= 0 && slot < kPadSlots ? names_[static_cast<size_t>(slot)] : std::string();
  }
  void SetName(int32_t slot, const std::string& name) {
    if (slot >= 0 && slot < kPadSlots) names_[static_cast<size_t>(slot)] = name;
  }

 private:
  std::string names_[kPadSlots];
};

class HeadlessWindow : public QueuedWindow {
 public:
  WindowHandle CreateMainWindow(const WindowDesc& desc) override;
  void DestroyMainWindow(WindowHandle window) override;
  WindowHandle ActiveWindow() override;
  ScreenRect ClientRectOnScreen(WindowHandle window) override;
  int32_t ScreenWidth() override { return screenWidth_; }
  int32_t ScreenHeight() override { return screenHeight_; }
  int32_t DesktopDepth() override { return desktopDepth_; }
  void SetCursorPos(int32_t x, int32_t y) override;
  void ShowMessageBox(const char* text, const char* caption) override;

  // Queues the window messages of one script event.
  void Deliver(const ScriptEvent& event);
  // The screen size: the desktop's, or the display mode's in full screen.
  void SetScreenSize(int32_t width, int32_t height);
  void SetDesktopDepth(int32_t depth) { desktopDepth_ = depth; }
  WindowHandle mainWindow() const { return window_.get(); }
  bool windowed() const { return desc_.windowed; }
  const IconImage* icon(bool big) const { return big ? iconBig_ : iconSmall_; }
  int32_t cursorX() const { return cursorX_; }
  int32_t cursorY() const { return cursorY_; }
  HeadlessPads& pads() { return pads_; }

 protected:
  WindowHandle CurrentWindow() const override { return window_.get(); }
  intptr_t SetIcon(bool big, const IconImage* icon) override;

 private:
  struct Handle {
    int unused = 0;
  };

  std::unique_ptr<Handle> window_;
  WindowHandle active_ = nullptr;
  int32_t screenWidth_ = 1920;
  int32_t screenHeight_ = 1080;
  int32_t desktopDepth_ = 32;
  int32_t cursorX_ = 0;
  int32_t cursorY_ = 0;
  const IconImage* iconBig_ = nullptr;
  const IconImage* iconSmall_ = nullptr;
  HeadlessPads pads_;
};

}  // namespace kbz::platform
