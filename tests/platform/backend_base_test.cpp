// The backend base: the order its parts are made and go in, Finish, the native pass loop; and the relay that
// hands the passes to a platform's own loop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/common/backend_base.h"
#include "platform/common/cooperative_periodic.h"
#include "platform/common/pass_relay.h"
#include "platform/pads.h"
#include "platform/periodic.h"
#include "platform/user_files.h"
#include "platform/window.h"

namespace kbz::platform {
namespace {

using Journal = std::vector<std::string>;
// The journal of the backend under test (the parts are made by plain factory functions).
Journal* g_journal = nullptr;

// Every fake's constructor and destructor writes here, so g_journal must point at a live journal
// for as long as any fake or backend exists; each test sets it first and clears it only after the
// backend's scope has closed.
void Note(const std::string& what) { g_journal->push_back(what); }

// The destructor's note is the clock's only trace in the journal, which the first test expects
// last of all, after the window; time stays at zero and sleeping returns at once.
class FakeClock : public Clock {
 public:
  ~FakeClock() override { Note("~clock"); }
  uint32_t Milliseconds() override { return 0; }
  void Sleep(uint32_t) override {}
  std::thread StartThread(std::function<void()> body) override { return std::thread(std::move(body)); }
};

class FakeWindow : public Window {
 public:
  ~FakeWindow() override { Note("~window"); }
  WindowHandle CreateMainWindow(const WindowDesc&) override { return nullptr; }
  void DestroyMainWindow(WindowHandle) override {}
  bool HasMessage() override { return false; }
  bool TakeMessage(Message*) override { return false; }
  intptr_t Dispatch(const Message&) override { return 0; }
  intptr_t Send(WindowHandle, uint32_t, uintptr_t, intptr_t) override { return 0; }
  intptr_t DefaultProc(WindowHandle, uint32_t, uintptr_t, intptr_t) override { return 0; }
  void PostQuit(int) override {}
  WindowHandle ActiveWindow() override { return nullptr; }
  ScreenRect ClientRectOnScreen(WindowHandle) override { return {}; }
  int32_t ScreenWidth() override { return 0; }
  int32_t ScreenHeight() override { return 0; }
  // The display's destructor reads this 32 through its context, so "~display with 32" in the
  // journal shows the window was still alive when the display went.
  int32_t DesktopDepth() override { return 32; }
  void SetCursorPos(int32_t, int32_t) override {}
  void ShowMessageBox(const char*, const char*) override {}
};

// Built by the base's context factory from references only; it owns nothing, so the options, clock
// and window it names must outlive every part made with it.
struct FakeContext {
  const BackendOptions& options;
  FakeClock& clock;
  FakeWindow& window;
};

// Each part notes its birth and, while the context it was made with must still be there, its end.
class FakeDisplay : public Display {
 public:
  explicit FakeDisplay(FakeContext& context) : context_(context) { Note("display"); }
  ~FakeDisplay() override { Note("~display with " + std::to_string(context_.window.DesktopDepth())); }
  Result CheckAvailable() override { return Ok; }
  Result Open() override { return Ok; }
  void Close() override {}
  Result EnumModes(const std::function<bool(const DisplayModeInfo&)>&) override { return Ok; }
  int32_t DesktopDepth(WindowHandle) override { return 32; }
  Result SetCooperativeLevel(WindowHandle, bool) override { return Ok; }
  Result SetDisplayMode(int32_t, int32_t, int32_t) override { return Ok; }
  Result RestoreDisplayMode() override { return Ok; }
  Result CreatePrimarySurface(std::unique_ptr<Surface>*) override { return Ok; }
  Result CreateBackSurface(int32_t, int32_t, std::unique_ptr<Surface>*) override { return Ok; }
  Result CreateClipper(WindowHandle, Surface&) override { return Ok; }
  Result Blt(Surface&, const ScreenRect&, Surface&) override { return Ok; }
  Result BltFast(Surface&, int32_t, int32_t, Surface&) override { return Ok; }
  bool SetVsync(bool) override { return false; }
  int32_t RefreshRate() override { return 0; }
  // Reads the options through the context at Finish; the first test changes its own options after
  // construction and still expects "shot.png", so the context names the base's copy, not the
  // caller's.
  void Finish() override { Note("display finish " + context_.options.screenshotPath); }

 private:
  FakeContext& context_;
};

class FakeSound : public SoundDevice {
 public:
  explicit FakeSound(FakeContext&) { Note("sound"); }
  ~FakeSound() override { Note("~sound"); }
  Result Open() override { return Ok; }
  Result SetCooperativeLevel() override { return Ok; }
  Result SetOutputFormat(int32_t) override { return Ok; }
  Result CreateBuffer(const SoundBufferFormat&, SoundBuffer**) override { return Ok; }
  void ReleaseBuffer(SoundBuffer*) override {}
  void Close() override {}
  void Finish() override { Note("sound finish"); }
};

// Has no Finish of its own, so the first test's journal holds finishes for the display and the
// sound only.
class FakeCursors : public Cursors {
 public:
  explicit FakeCursors(FakeContext&) { Note("cursors"); }
  ~FakeCursors() override { Note("~cursors"); }
  CursorHandle LoadSystemCursor(SystemCursor) override { return nullptr; }
  CursorHandle LoadImageCursor(const CursorImage&) override { return nullptr; }
  CursorHandle SetCursor(CursorHandle) override { return nullptr; }
};

// Plain functions handed to MakeParts, which the journal shows calling them display, sound,
// cursors in that order.
std::unique_ptr<Display> MakeDisplay(FakeContext& c) { return std::make_unique<FakeDisplay>(c); }
std::unique_ptr<SoundDevice> MakeSound(FakeContext& c) { return std::make_unique<FakeSound>(c); }
std::unique_ptr<Cursors> MakeCursors(FakeContext& c) { return std::make_unique<FakeCursors>(c); }

class NoPads : public Pads {
 public:
  void Open() override {}
  std::string Name(int32_t) override { return {}; }
};

// What a derived backend holds of its own: it goes before the parts.
struct OwnPart {
  // Noted on destruction to show that the derived backend's members go first: the journal has
  // "~own part" before any part's end.
  ~OwnPart() { Note("~own part"); }
};

class FakeBackend : public BackendBase<FakeClock, FakeWindow, FakeContext> {
 public:
  explicit FakeBackend(const BackendOptions& options)
      : BackendBase(options, [](BackendOptions& own, FakeClock& clock, FakeWindow& window) {
          return FakeContext{own, clock, window};
        }) {
    // Called in the constructor body, after the base is complete, so the context the factory built
    // is already there for each part.
    MakeParts(MakeDisplay, MakeSound, MakeCursors);
  }
  Pads& pads() override { return pads_; }
  Periodic& periodic() override { return periodic_; }

 private:
  NoPads pads_;
  OwnPart own_;
  // Takes the base's clock_, which the base constructor has made before any member of this class
  // is initialised.
  CooperativePeriodic periodic_{clock_};
};

TEST(BackendBase, PartsAreMadeInOrderAndGoBeforeWhatTheyWereMadeWith) {
  Journal journal;
  g_journal = &journal;
  {
    BackendOptions options;
    options.screenshotPath = "shot.png";
    auto backend = std::make_unique<FakeBackend>(options);
    options.screenshotPath = "changed.png";  // the backend keeps its own copy
    EXPECT_NE(backend->display(), nullptr);
    EXPECT_NE(backend->soundDevice(), nullptr);
    EXPECT_NE(backend->cursors(), nullptr);
    // With only a screenshot path set, the backend reports the system's user data root.
    EXPECT_EQ(backend->UserDataRoot(), SystemUserDataRoot());
    backend->Finish();
  }
  g_journal = nullptr;
  // Finish reaches the display, then the sound; destruction runs the derived members, then the
  // parts in reverse order of making, then the window, then the clock.
  EXPECT_EQ(journal, (Journal{"display", "sound", "cursors", "display finish shot.png", "sound finish", "~own part",
                              "~cursors", "~sound", "~display with 32", "~window", "~clock"}));
}

TEST(BackendBase, TheNativeLoopRunsPassesUntilDoneThenDoneOnce) {
  Journal journal;
  g_journal = &journal;
  {
    FakeBackend backend{BackendOptions{}};
    int passes = 0;
    backend.RunPasses(
        [&] {
          Note("pass");
          // Continue on the first two calls and Done on the third, so three passes are expected
          // before done.
          return ++passes == 3 ? PassResult::Done : PassResult::Continue;
        },
        [&] { Note("done"); });
    // Drops the three birth notes; the check runs inside the block, before any destruction note is
    // written.
    journal.erase(journal.begin(), journal.begin() + 3);  // the parts made
    EXPECT_EQ(journal, (Journal{"pass", "pass", "pass", "done"}));
  }
  g_journal = nullptr;
}

TEST(PassRelay, StepsRunOnePassEachAndDoneAfterTheLast) {
  PassRelay relay;
  Journal journal;
  // Step with nothing started runs nothing and returns false.
  EXPECT_FALSE(relay.Step()) << "nothing started";
  EXPECT_FALSE(relay.running());

  int passes = 0;
  relay.Start(
      [&] {
        journal.push_back("pass");
        return ++passes == 3 ? PassResult::Done : PassResult::Continue;
      },
      [&] { journal.push_back("done"); });
  EXPECT_TRUE(relay.running());
  // Each Step runs exactly one pass and returns true while that pass answers Continue.
  EXPECT_TRUE(relay.Step());
  EXPECT_TRUE(relay.Step());
  EXPECT_EQ(journal, (Journal{"pass", "pass"}));
  // The step whose pass answers Done returns false and calls done within that same step, after
  // which the relay is no longer running.
  EXPECT_FALSE(relay.Step()) << "the last pass";
  EXPECT_EQ(journal, (Journal{"pass", "pass", "pass", "done"}));
  EXPECT_FALSE(relay.running());
  EXPECT_FALSE(relay.Step()) << "after the run";
  EXPECT_EQ(journal.size(), 4u);
}

TEST(PassRelay, AStepFromInsideAPassRunsNothingAndDoneMayEndTheRelay) {
  auto relay = std::make_unique<PassRelay>();
  int passes = 0;
  bool nested = true;
  bool done = false;
  relay->Start(
      [&] {
        ++passes;
        // A Step nested inside a running pass must run nothing and return false.
        nested = relay->Step();
        return PassResult::Done;
      },
      [&] {
        done = true;
        relay.reset();  // the page's loop ends with the backend that held the relay
      });
  // done destroys the relay while this outer Step is still running, so Step must not touch the
  // relay after done returns; its result is still false.
  EXPECT_FALSE(relay->Step());
  EXPECT_EQ(passes, 1);
  EXPECT_FALSE(nested);
  EXPECT_TRUE(done);
  EXPECT_EQ(relay, nullptr);
}

}  // namespace
}  // namespace kbz::platform
