// The message queue every backend's main window shares: messages posted for the main window, the quit
// message delivered once nothing else waits, Dispatch and Send to the window's procedure, and the default
// handling of the messages the window system answers itself (Msg::Close, Msg::SysCommand, Msg::SetIcon).
// A backend derives its window from QueuedWindow and keeps only what is truly its own: creating the window,
// translating its system's events into Post calls, and the hooks below.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/window.h"

namespace kbz::platform {

class QueuedWindow : public Window {
 public:
  bool HasMessage() override;
  bool TakeMessage(Message* message) override;
  intptr_t Dispatch(const Message& message) override;
  intptr_t Send(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) override;
  intptr_t DefaultProc(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) override;
  void PostQuit(int exitCode) override;

  // Queues a message for the main window; nothing when there is none.
  void Post(uint32_t id, uintptr_t wParam, intptr_t lParam);

 protected:
  // The main window now, or null; the procedure Send hands its messages to is desc_.proc.
  virtual WindowHandle CurrentWindow() const = 0;
  // Gathers the system's new events into Post calls; called when the queue is empty (headless: nothing).
  virtual void GatherInput() {}
  // The default handling of Msg::SetIcon: makes icon the window's big or small icon and returns what
  // DefaultProc returns for it.
  virtual intptr_t SetIcon(bool big, const IconImage* icon) = 0;
  // The default handling of a Msg::SysCommand other than close (command is wParam & 0xFFF0).
  virtual void SystemCommand(uintptr_t command) { (void)command; }
  // Drops the messages still queued for a window that goes away.
  void DropMessagesOf(WindowHandle window);

  WindowDesc desc_;

 private:
  std::deque<Message> queue_;
  bool quitPosted_ = false;
  int quitCode_ = 0;
};

}  // namespace kbz::platform
