// The main window gets the application icon, big and small, when it is created.
#include <gtest/gtest.h>

#include <string>

#include "host/core.h"
#include "host/host_context.h"
#include "host/window_proc.h"
#include "platform/backend.h"
#include "platform/headless/headless_window.h"
#include "video/app_icon.h"

namespace kbz {
namespace {

TEST(WindowIcon, CreationSetsTheApplicationIconAsBigAndSmallIcon) {
  platform::BackendOptions options;
  options.headless = true;
  std::string error;
  std::unique_ptr<platform::Backend> backend = platform::CreateBackend(options, &error);
  ASSERT_TRUE(backend) << error;
  HostContext host;  // the window procedure keeps the window's state in the current context
  host.backend = backend.get();
  SetCurrentHost(&host);
  LinkSubsystems(host);
  auto& window = static_cast<platform::HeadlessWindow&>(backend->window());
  platform::WindowDesc desc;
  desc.title = "icon";
  desc.width = 64;
  desc.height = 48;
  desc.proc = WindowProc;
  platform::WindowHandle handle = window.CreateMainWindow(desc);
  ASSERT_NE(handle, nullptr);
  const platform::IconImage* big = window.icon(true);
  ASSERT_EQ(big, AppIcon());
  EXPECT_EQ(window.icon(false), AppIcon());
  ASSERT_EQ(big->width, 32);
  ASSERT_EQ(big->height, 32);
  EXPECT_EQ(big->pixels[0] >> 24, 0u) << "rounded corner";
  EXPECT_EQ(big->pixels[16 * 32 + 16] >> 24, 0xFFu);
  window.DestroyMainWindow(handle);
  EXPECT_EQ(window.icon(true), nullptr);
  UnlinkSubsystems();
  SetCurrentHost(nullptr);
}

}  // namespace
}  // namespace kbz
