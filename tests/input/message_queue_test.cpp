// The shared message queue of the backends' windows: order, the quit message, Send's target check, the
// default handling, and messages of a destroyed window.
#include "platform/common/message_queue.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/codes.h"

namespace kbz::platform {
namespace {

// A window whose "system" posts the events of `pending` when asked for input.
class FakeWindow : public QueuedWindow {
 public:
  WindowHandle CreateMainWindow(const WindowDesc& desc) override {
    desc_ = desc;
    window_ = &handle_;
    return window_;
  }
  void DestroyMainWindow(WindowHandle window) override {
    if (window != window_ || window_ == nullptr) return;
    Send(window, Msg::Destroy, 0, 0);
    DropMessagesOf(window);
    window_ = nullptr;
  }
  WindowHandle ActiveWindow() override { return window_; }
  ScreenRect ClientRectOnScreen(WindowHandle) override { return {}; }
  int32_t ScreenWidth() override { return 0; }
  int32_t ScreenHeight() override { return 0; }
  int32_t DesktopDepth() override { return 32; }
  void SetCursorPos(int32_t, int32_t) override {}
  void ShowMessageBox(const char*, const char*) override {}

  std::vector<uint32_t> pending;
  int gathered = 0;
  std::vector<uintptr_t> commands;
  const IconImage* lastIcon = nullptr;
  bool lastBig = false;

 protected:
  WindowHandle CurrentWindow() const override { return window_; }
  void GatherInput() override {
    ++gathered;
    for (uint32_t id : pending) Post(id, 0, 0);
    pending.clear();
  }
  intptr_t SetIcon(bool big, const IconImage* icon) override {
    lastBig = big;
    lastIcon = icon;
    return 7;
  }
  void SystemCommand(uintptr_t command) override { commands.push_back(command); }

 private:
  int handle_ = 0;
  WindowHandle window_ = nullptr;
};

std::vector<uint32_t> g_received;
intptr_t Record(WindowHandle, uint32_t id, uintptr_t, intptr_t) {
  g_received.push_back(id);
  return static_cast<intptr_t>(id) + 1000;
}

class MessageQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    g_received.clear();
    WindowDesc desc;
    desc.proc = &Record;
    handle = window.CreateMainWindow(desc);
  }
  FakeWindow window;
  WindowHandle handle = nullptr;
};

TEST_F(MessageQueue, QuitWaitsForTheQueuedMessagesAndCarriesItsCode) {
  window.Post(Msg::KeyDown, 65, 1);
  window.PostQuit(3);
  window.Post(Msg::KeyUp, 65, 1);
  Message m;
  ASSERT_TRUE(window.TakeMessage(&m));
  EXPECT_EQ(m.id, Msg::KeyDown);
  EXPECT_EQ(m.window, handle);
  ASSERT_TRUE(window.TakeMessage(&m));
  EXPECT_EQ(m.id, Msg::KeyUp);
  EXPECT_TRUE(window.HasMessage());
  EXPECT_FALSE(window.TakeMessage(&m));
  EXPECT_EQ(m.id, Msg::Quit);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_EQ(m.window, nullptr);
  // The quit message is delivered once.
  EXPECT_FALSE(window.HasMessage());
  EXPECT_TRUE(window.TakeMessage(&m));
  EXPECT_EQ(m.id, 0u);
}

TEST_F(MessageQueue, InputIsGatheredOnlyWhenTheQueueIsEmpty) {
  window.Post(Msg::Char, 'a', 1);
  EXPECT_TRUE(window.HasMessage());
  EXPECT_EQ(window.gathered, 0);
  window.pending = {Msg::MouseMove};
  Message m;
  ASSERT_TRUE(window.TakeMessage(&m));
  EXPECT_EQ(m.id, Msg::Char);
  ASSERT_TRUE(window.TakeMessage(&m));
  EXPECT_EQ(m.id, Msg::MouseMove);
  EXPECT_EQ(window.gathered, 1);
  // A waiting quit message is taken without asking the system first.
  window.PostQuit(0);
  EXPECT_FALSE(window.TakeMessage(&m));
  EXPECT_EQ(window.gathered, 1);
}

TEST_F(MessageQueue, SendReachesOnlyTheCurrentWindow) {
  EXPECT_EQ(window.Send(handle, Msg::Move, 0, 0), static_cast<intptr_t>(Msg::Move) + 1000);
  int other = 0;
  EXPECT_EQ(window.Send(&other, Msg::Move, 0, 0), 0);
  EXPECT_EQ(window.Dispatch(Message{nullptr, Msg::Move, 0, 0}), 0);
  EXPECT_EQ(window.Dispatch(Message{handle, Msg::Size, 0, 0}), static_cast<intptr_t>(Msg::Size) + 1000);
  EXPECT_EQ(g_received, (std::vector<uint32_t>{Msg::Move, Msg::Size}));
}

TEST_F(MessageQueue, DefaultHandling) {
  // Close from the system menu becomes a queued Msg::Close; other commands go to the backend.
  EXPECT_EQ(window.DefaultProc(handle, Msg::SysCommand, SysCommand::Close | 0x3, 0), 0);
  EXPECT_EQ(window.DefaultProc(handle, Msg::SysCommand, SysCommand::Minimize | 0x2, 0), 0);
  EXPECT_EQ(window.commands, (std::vector<uintptr_t>{SysCommand::Minimize}));
  Message m;
  ASSERT_TRUE(window.TakeMessage(&m));
  EXPECT_EQ(m.id, Msg::Close);

  const IconImage icon;
  EXPECT_EQ(window.DefaultProc(handle, Msg::SetIcon, Icon::Small, reinterpret_cast<intptr_t>(&icon)), 7);
  EXPECT_FALSE(window.lastBig);
  EXPECT_EQ(window.lastIcon, &icon);
  window.DefaultProc(handle, Msg::SetIcon, Icon::Big, 0);
  EXPECT_TRUE(window.lastBig);

  // Msg::Close destroys the window; what was queued for it goes with it, and nothing more can be posted.
  window.Post(Msg::KeyDown, 1, 1);
  window.DefaultProc(handle, Msg::Close, 0, 0);
  EXPECT_EQ(g_received.back(), Msg::Destroy);
  EXPECT_FALSE(window.HasMessage());
  window.Post(Msg::KeyDown, 1, 1);
  EXPECT_FALSE(window.HasMessage());
}

}  // namespace
}  // namespace kbz::platform
