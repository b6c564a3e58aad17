// The headless backend: virtual clock, scripted window, the headless display, sound device and cursors, and
// periodic work on threads or, with --no-threads, cooperatively on the virtual clock.
#include "platform/headless/headless_backend.h"

#include "platform/common/backend_base.h"
#include "platform/common/cooperative_periodic.h"
#include "platform/common/thread_periodic.h"
#include "platform/user_files.h"

namespace kbz::platform {

namespace {

// Its own options live in the backend's copy of the options (HeadlessOptionsOf), which the context refers to.
class HeadlessBackend : public BackendBase<HeadlessClock, HeadlessWindow, HeadlessContext> {
 public:
  explicit HeadlessBackend(const BackendOptions& options)
      : BackendBase(options, [](BackendOptions& own, HeadlessClock& clock, HeadlessWindow& window) {
          return HeadlessContext{own, HeadlessOptionsOf(&own), clock, window};
        }) {
    window_.SetDesktopDepth(headless().desktopDepth);
    MakeParts(CreateHeadlessDisplay, CreateHeadlessSoundDevice, CreateHeadlessCursors);
    if (headless().noThreads) clock_.RunCooperative(&cooperative_);
  }
  ~HeadlessBackend() override { clock_.RunCooperative(nullptr); }

  Pads& pads() override { return window_.pads(); }
  // With --no-threads the virtual clock runs the steps as their times come, on the thread that moves it.
  Periodic& periodic() override {
    if (headless().noThreads) return cooperative_;
    return threaded_;
  }
  // Never the user's home: a headless run keeps what games save beside it.
  std::string UserDataRoot() override {
    const std::string& dir = headless().userDir;
    if (dir.empty()) return std::string(".") + PathSeparator() + "kbz-user" + PathSeparator();
    return dir.back() == '/' || dir.back() == PathSeparator() ? dir : dir + PathSeparator();
  }

  // A pass with a step in the script ends that many milliseconds after the previous pass began (as the
  // main loop measures it; idle sleeps of the previous pass count towards it); any other pass advances the
  // clock by --step-ms.
  bool LiveInput() const override { return false; }
  void BeginPass() override {
    context_.pass = nextPass_++;
    const uint64_t start = clock_.Now();
    if (context_.pass == 0) passStart_ = start;
    const auto& steps = headless().script.steps;
    const auto step = steps.find(context_.pass);
    if (step == steps.end()) {
      clock_.Advance(headless().stepMs);
    } else {
      const uint64_t target = passStart_ + step->second;
      clock_.Advance(target > start ? static_cast<uint32_t>(target - start) : 0);
    }
    passStart_ = clock_.Now();
    for (const ScriptEvent& ev : headless().script.events)
      if (ev.pass == context_.pass) window_.Deliver(ev);
  }

 private:
  const HeadlessOptions& headless() const { return context_.headless; }

  uint32_t nextPass_ = 0;
  uint64_t passStart_ = 0;  // the clock when the previous pass began (after its step)
  // Last, so that they stop what still runs while the clock and the sound device are there.
  ThreadPeriodic threaded_{clock_};
  CooperativePeriodic cooperative_{clock_};
};

}  // namespace

std::unique_ptr<Backend> CreateHeadlessBackend(const BackendOptions& options, std::string*) {
  return std::make_unique<HeadlessBackend>(options);
}

}  // namespace kbz::platform
