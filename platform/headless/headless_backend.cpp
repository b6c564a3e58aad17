// The headless backend: virtual clock, scripted window, and the headless display, sound device and cursors.
#include "platform/headless/headless_backend.h"

namespace kbz::platform {

namespace {

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(const BackendOptions& options) : options_(options), context_{options_, clock_, window_} {
    window_.SetDesktopDepth(options_.headlessOptions.desktopDepth);
    display_ = CreateHeadlessDisplay(context_);
    sound_ = CreateHeadlessSoundDevice(context_);
    cursors_ = CreateHeadlessCursors(context_);
  }

  Clock& clock() override { return clock_; }
  Window& window() override { return window_; }
  Display* display() override { return display_.get(); }
  SoundDevice* soundDevice() override { return sound_.get(); }
  Cursors* cursors() override { return cursors_.get(); }

  void BeginPass() override {
    context_.pass = nextPass_++;
    clock_.Advance(options_.headlessOptions.stepMs);
    for (const ScriptEvent& ev : options_.headlessOptions.script.events)
      if (ev.pass == context_.pass) window_.Deliver(ev);
  }

  void Finish() override {
    if (display_) display_->Finish();
    if (sound_) sound_->Finish();
  }

 private:
  BackendOptions options_;
  HeadlessClock clock_;
  HeadlessWindow window_;
  HeadlessContext context_;
  uint32_t nextPass_ = 0;
  std::unique_ptr<Display> display_;
  std::unique_ptr<SoundDevice> sound_;
  std::unique_ptr<Cursors> cursors_;
};

}  // namespace

std::unique_ptr<Backend> CreateHeadlessBackend(const BackendOptions& options, std::string*) {
  return std::make_unique<HeadlessBackend>(options);
}

}  // namespace kbz::platform
