// The SDL2 main window and its message queue. SDL events become Win32-style messages: window events here,
// keyboard, text and mouse events through TranslateInputEvent (sdl_input.cpp).
#pragma once

#include <SDL.h>

#include <deque>

#include "platform/window.h"

namespace kbz::platform {

class SdlWindow : public Window {
 public:
  ~SdlWindow() override;
  WindowHandle CreateMainWindow(const WindowDesc& desc) override;
  void DestroyMainWindow(WindowHandle window) override;
  bool HasMessage() override;
  bool TakeMessage(Message* message) override;
  intptr_t Dispatch(const Message& message) override;
  intptr_t Send(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) override;
  intptr_t DefaultProc(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) override;
  void PostQuit(int exitCode) override;
  WindowHandle ActiveWindow() override;
  ScreenRect ClientRectOnScreen(WindowHandle window) override;
  int32_t ScreenWidth() override;
  int32_t ScreenHeight() override;
  int32_t DesktopDepth() override;
  void SetCursorPos(int32_t x, int32_t y) override;
  void ShowMessageBox(const char* text, const char* caption) override;

  SDL_Window* sdlWindow() const { return window_; }
  const WindowDesc& desc() const { return desc_; }
  // Queues a message for the main window (used by the event translation).
  void Post(uint32_t id, uintptr_t wParam, intptr_t lParam);

 private:
  void Pump();
  // Sends Msg::Create, shows and raises the new window, and reports its size and activation.
  WindowHandle ShowMainWindow(const WindowDesc& desc);
  void TranslateWindowEvent(const SDL_WindowEvent& event);

  SDL_Window* window_ = nullptr;
  WindowDesc desc_;
  bool focused_ = false;
  std::deque<Message> queue_;
  bool quitPosted_ = false;
  int quitCode_ = 0;
};

// Turns one keyboard, text or mouse event into messages for the main window; false when the event is none
// of those.
bool TranslateInputEvent(const SDL_Event& event, SdlWindow& window);

}  // namespace kbz::platform
