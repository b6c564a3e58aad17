// The native Windows backend: the multimedia timer's clock, the window and its message queue, DirectDraw,
// DirectSound and the system cursors.
#include "platform/win32/win32_backend.h"

#include <mmsystem.h>

#include "platform/clock.h"
#include "platform/common/thread_periodic.h"
#include "platform/user_files.h"
#include "platform/win32/pads_xinput.h"

namespace kbz::platform {

namespace {

class Win32Clock : public Clock {
 public:
  uint32_t Milliseconds() override { return timeGetTime(); }
  void BeginPeriod() override {
    if (!period_) period_ = timeBeginPeriod(1) == TIMERR_NOERROR;
  }
  void EndPeriod() override {
    if (period_) timeEndPeriod(1);
    period_ = false;
  }
  void Sleep(uint32_t ms) override { ::Sleep(ms); }
  std::thread StartThread(std::function<void()> body) override { return std::thread(std::move(body)); }

  ~Win32Clock() override { EndPeriod(); }

 private:
  bool period_ = false;
};

class Win32Backend : public Backend {
 public:
  explicit Win32Backend(const BackendOptions& options)
      : options_(options), context_{options_, clock_, window_}, pads_(window_) {
    display_ = CreateDirectDrawDisplay(context_);
    sound_ = CreateDirectSoundDevice(context_);
    cursors_ = CreateWin32Cursors(context_);
  }
  ~Win32Backend() override {
    cursors_.reset();
    sound_.reset();
    display_.reset();
  }

  Clock& clock() override { return clock_; }
  Window& window() override { return window_; }
  Display* display() override { return display_.get(); }
  SoundDevice* soundDevice() override { return sound_.get(); }
  Cursors* cursors() override { return cursors_.get(); }
  Pads& pads() override { return pads_; }
  Periodic& periodic() override { return periodic_; }
  std::string UserDataRoot() override { return SystemUserDataRoot(); }

  // The pads are read once per pass, before the message pump delivers what they posted.
  void BeginPass() override { pads_.Poll(); }

  void Finish() override {
    if (display_) display_->Finish();
    if (sound_) sound_->Finish();
  }

  // After a fault the display may be in any state: put the desktop's mode back through the system directly.
  void RestoreDisplayAfterFault() override { ChangeDisplaySettingsA(nullptr, 0); }

 private:
  BackendOptions options_;
  Win32Clock clock_;
  Win32Window window_;
  Win32Context context_;
  XInputPads pads_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<SoundDevice> sound_;
  std::unique_ptr<Cursors> cursors_;
  ThreadPeriodic periodic_{clock_};  // last: stops what still runs while the rest is there
};

// The default on Windows: tried first whenever it is built.
bool ProbeWin32() { return true; }

}  // namespace

std::unique_ptr<Backend> CreateWin32Backend(const BackendOptions& options, std::string*) {
  return std::make_unique<Win32Backend>(options);
}

extern const BackendEntry kWin32BackendEntry;
const BackendEntry kWin32BackendEntry = {"win32", nullptr, ProbeWin32, CreateWin32Backend,
                                         {},      nullptr, nullptr,    nullptr};

}  // namespace kbz::platform
