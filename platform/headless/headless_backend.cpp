// The headless backend: virtual clock, scripted window, the headless display, sound device and cursors, and
// periodic work on threads or, with --no-threads, cooperatively on the virtual clock.
#include "platform/headless/headless_backend.h"

#include "platform/common/cooperative_periodic.h"
#include "platform/common/thread_periodic.h"
#include "platform/user_files.h"

namespace kbz::platform {

namespace {

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(const BackendOptions& options)
      : options_(options), headless_(HeadlessOptionsIn(options)), context_{options_, headless_, clock_, window_} {
    window_.SetDesktopDepth(headless_.desktopDepth);
    display_ = CreateHeadlessDisplay(context_);
    sound_ = CreateHeadlessSoundDevice(context_);
    cursors_ = CreateHeadlessCursors(context_);
    if (headless_.noThreads) clock_.RunCooperative(&cooperative_);
  }
  ~HeadlessBackend() override { clock_.RunCooperative(nullptr); }

  Clock& clock() override { return clock_; }
  Window& window() override { return window_; }
  Display* display() override { return display_.get(); }
  SoundDevice* soundDevice() override { return sound_.get(); }
  Cursors* cursors() override { return cursors_.get(); }
  Pads& pads() override { return window_.pads(); }
  // With --no-threads the virtual clock runs the steps as their times come, on the thread that moves it.
  Periodic& periodic() override {
    if (headless_.noThreads) return cooperative_;
    return threaded_;
  }
  // Never the user's home: a headless run keeps what games save beside it.
  std::string UserDataRoot() override {
    const std::string& dir = headless_.userDir;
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
    const auto& steps = headless_.script.steps;
    const auto step = steps.find(context_.pass);
    if (step == steps.end()) {
      clock_.Advance(headless_.stepMs);
    } else {
      const uint64_t target = passStart_ + step->second;
      clock_.Advance(target > start ? static_cast<uint32_t>(target - start) : 0);
    }
    passStart_ = clock_.Now();
    for (const ScriptEvent& ev : headless_.script.events)
      if (ev.pass == context_.pass) window_.Deliver(ev);
  }

  void Finish() override {
    if (display_) display_->Finish();
    if (sound_) sound_->Finish();
  }

 private:
  BackendOptions options_;
  HeadlessOptions headless_;
  HeadlessClock clock_;
  HeadlessWindow window_;
  HeadlessContext context_;
  uint32_t nextPass_ = 0;
  uint64_t passStart_ = 0;  // the clock when the previous pass began (after its step)
  std::unique_ptr<Display> display_;
  std::unique_ptr<SoundDevice> sound_;
  std::unique_ptr<Cursors> cursors_;
  // Last, so that they stop what still runs while the clock and the sound device are there.
  ThreadPeriodic threaded_{clock_};
  CooperativePeriodic cooperative_{clock_};
};

}  // namespace

std::unique_ptr<Backend> CreateHeadlessBackend(const BackendOptions& options, std::string*) {
  return std::make_unique<HeadlessBackend>(options);
}

}  // namespace kbz::platform
