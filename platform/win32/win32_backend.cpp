// The native Windows backend: the multimedia timer's clock, the window and its message queue, DirectDraw,
// DirectSound and the system cursors.
#include "platform/win32/win32_backend.h"

#include <mmsystem.h>

#include "platform/clock.h"
#include "platform/common/backend_base.h"
#include "platform/common/thread_periodic.h"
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

class Win32Backend : public BackendBase<Win32Clock, Win32Window, Win32Context> {
 public:
  explicit Win32Backend(const BackendOptions& options)
      : BackendBase(options,
                    [](BackendOptions& own, Win32Clock& clock, Win32Window& window) {
                      return Win32Context{own, clock, window};
                    }),
        pads_(window_) {
    MakeParts(CreateDirectDrawDisplay, CreateDirectSoundDevice, CreateWin32Cursors);
  }

  Pads& pads() override { return pads_; }
  Periodic& periodic() override { return periodic_; }

  // The pads are read once per pass, before the message pump delivers what they posted.
  void BeginPass() override { pads_.Poll(); }

  // After a fault the display may be in any state: put the desktop's mode back through the system directly.
  void RestoreDisplayAfterFault() override { ChangeDisplaySettingsA(nullptr, 0); }

 private:
  XInputPads pads_;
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
