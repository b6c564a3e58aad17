// What every backend repeats, written once: its own copy of the options, its clock and main window, the context
// its parts are made with, the parts (display, sound device, cursors) and their lifetime, the passes in the
// native loop, Finish, and the per-user root of a real system. A backend derives from BackendBase with its own
// clock, window and context types and adds what is its own (pads, periodic work, BeginPass, ...).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/backend.h"
#include "platform/cursors.h"
#include "platform/display.h"
#include "platform/sound_device.h"
#include "platform/user_files.h"

namespace kbz::platform {

// The native loop: calls pass until it returns PassResult::Done, then done once.
void RunPassesInLoop(const std::function<PassResult()>& pass, const std::function<void()>& done);

// ContextT is what the backend's part factories take; it holds references to the options, the clock and the
// window, and whatever else the backend's parts share. The members are made in the order options, clock,
// window, context, parts, and go in the reverse order: the parts are gone before what they were made with,
// and whatever the derived backend holds (its pads, its periodic work) is gone before the parts.
template <class ClockT, class WindowT, class ContextT>
class BackendBase : public Backend {
 public:
  BackendBase(const BackendBase&) = delete;
  BackendBase& operator=(const BackendBase&) = delete;

  Clock& clock() final { return clock_; }
  Window& window() final { return window_; }
  Display* display() final { return display_.get(); }
  SoundDevice* soundDevice() final { return sound_.get(); }
  Cursors* cursors() final { return cursors_.get(); }
  // A backend on a real system: the system's per-user folder.
  std::string UserDataRoot() override { return SystemUserDataRoot(); }

  // The native loop. A backend whose platform's own loop calls the program overrides it (with a PassRelay,
  // platform/common/pass_relay.h).
  void RunPasses(const std::function<PassResult()>& pass, const std::function<void()>& done) override {
    RunPassesInLoop(pass, done);
  }
  // The display's screenshot, then the sound device's captures.
  void Finish() override {
    if (display_) display_->Finish();
    if (sound_) sound_->Finish();
  }

 protected:
  // makeContext(BackendOptions& options, ClockT& clock, WindowT& window) returns the context; the options are
  // the backend's own copy, which lives as long as the backend (a context may refer into it).
  template <class MakeContext>
  BackendBase(const BackendOptions& options, MakeContext&& makeContext)
      : options_(options), context_(std::forward<MakeContext>(makeContext)(options_, clock_, window_)) {}
  ~BackendBase() override = default;

  // Makes the parts from context_ with the backend's factories: the display, the sound device, the cursors, in
  // that order. Called once, from the derived constructor, when what the parts need is ready.
  void MakeParts(std::unique_ptr<Display> (*makeDisplay)(ContextT&),
                 std::unique_ptr<SoundDevice> (*makeSoundDevice)(ContextT&),
                 std::unique_ptr<Cursors> (*makeCursors)(ContextT&)) {
    display_ = makeDisplay(context_);
    sound_ = makeSoundDevice(context_);
    cursors_ = makeCursors(context_);
  }

  BackendOptions options_;
  ClockT clock_;
  WindowT window_;
  ContextT context_;

 private:
  // Declared after the context: destroyed first (cursors, then the sound device, then the display).
  std::unique_ptr<Display> display_;
  std::unique_ptr<SoundDevice> sound_;
  std::unique_ptr<Cursors> cursors_;
};

}  // namespace kbz::platform
