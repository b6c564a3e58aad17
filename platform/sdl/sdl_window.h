// The SDL2 main window and its message queue. SDL events become Win32-style messages: window events here,
// keyboard, text and mouse events through TranslateInputEvent (sdl_input.cpp).
#pragma once

#include <SDL.h>

#include "platform/common/message_queue.h"

namespace kbz::platform {

class SdlPads;

class SdlWindow : public QueuedWindow {
 public:
  ~SdlWindow() override;
  WindowHandle CreateMainWindow(const WindowDesc& desc) override;
  void DestroyMainWindow(WindowHandle window) override;
  WindowHandle ActiveWindow() override;
  ScreenRect ClientRectOnScreen(WindowHandle window) override;
  int32_t ScreenWidth() override;
  int32_t ScreenHeight() override;
  int32_t DesktopDepth() override;
  void SetCursorPos(int32_t x, int32_t y) override;
  void ShowMessageBox(const char* text, const char* caption) override;

  SDL_Window* sdlWindow() const { return window_; }
  // The pads whose controller events the pump translates (set by the backend).
  void SetPads(SdlPads* pads) { pads_ = pads; }
  const WindowDesc& desc() const { return desc_; }

 protected:
  WindowHandle CurrentWindow() const override { return window_; }
  // Turns SDL's waiting events into messages.
  void GatherInput() override;
  intptr_t SetIcon(bool big, const IconImage* icon) override;
  void SystemCommand(uintptr_t command) override;

 private:
  // Sends Msg::Create, shows and raises the new window, and reports its size and activation.
  WindowHandle ShowMainWindow(const WindowDesc& desc);
  void TranslateWindowEvent(const SDL_WindowEvent& event);

  SDL_Window* window_ = nullptr;
  bool focused_ = false;
  SdlPads* pads_ = nullptr;
};

// Turns one keyboard, text or mouse event into messages for the main window; false when the event is none
// of those.
bool TranslateInputEvent(const SDL_Event& event, SdlWindow& window);

}  // namespace kbz::platform
