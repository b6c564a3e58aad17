// The main window's message queue, shared by the backends.
#include "platform/common/message_queue.h"

#include "platform/codes.h"

namespace kbz::platform {

void QueuedWindow::Post(uint32_t id, uintptr_t wParam, intptr_t lParam) {
  WindowHandle window = CurrentWindow();
  if (window == nullptr) return;
  // The message keeps the handle that was current when it was posted, even if the main window
  // changes before it is taken.
  queue_.push_back(Message{window, id, wParam, lParam});
}

void QueuedWindow::DropMessagesOf(WindowHandle window) {
  std::deque<Message> kept;
  for (const Message& m : queue_)
    if (m.window != window) kept.push_back(m);
  // The other windows' messages keep their order.
  queue_.swap(kept);
}

bool QueuedWindow::HasMessage() {
  // Input is gathered only when nothing waits, so messages already queued are delivered before new
  // system events.
  if (queue_.empty()) GatherInput();
  return quitPosted_ || !queue_.empty();
}

bool QueuedWindow::TakeMessage(Message* message) {
  // With quit pending and the queue empty, no new input is gathered, so the quit comes next.
  if (queue_.empty() && !quitPosted_) GatherInput();
  // The quit message is delivered once nothing else waits, as the window system does.
  if (!queue_.empty()) {
    *message = queue_.front();
    queue_.pop_front();
    return true;
  }
  if (quitPosted_) {
    quitPosted_ = false;
    *message = Message{nullptr, Msg::Quit, static_cast<uintptr_t>(quitCode_), 0};
    // False for the quit message only, as a message loop expects; the flag is cleared so it is
    // delivered once.
    return false;
  }
  *message = Message{};
  return true;
}

intptr_t QueuedWindow::Dispatch(const Message& message) {
  // The quit message has no window and so is never sent to a procedure.
  if (message.window == nullptr) return 0;
  return Send(message.window, message.id, message.wParam, message.lParam);
}

intptr_t QueuedWindow::Send(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) {
  WindowHandle current = CurrentWindow();
  // A message queued for a window that has since gone returns 0 without calling any procedure.
  if (current == nullptr || window != current || desc_.proc == nullptr) return 0;
  return desc_.proc(window, id, wParam, lParam);
}

intptr_t QueuedWindow::DefaultProc(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) {
  if (id == Msg::SetIcon) return SetIcon(wParam == Icon::Big, reinterpret_cast<const IconImage*>(lParam));
  if (id == Msg::Close) {
    // Close destroys the window here; a close system command instead posts Msg::Close, so the
    // procedure sees it first.
    DestroyMainWindow(window);
  } else if (id == Msg::SysCommand) {
    // The low four bits are masked off, so for example 0xF062 is handled as 0xF060.
    const uintptr_t command = wParam & 0xFFF0;
    if (command == SysCommand::Close)
      Post(Msg::Close, 0, 0);
    else
      SystemCommand(command);
  }
  return 0;
}

void QueuedWindow::PostQuit(int exitCode) {
  // A later call replaces the code; the quit still waits until the queue is empty.
  quitPosted_ = true;
  quitCode_ = exitCode;
}

}  // namespace kbz::platform
