// The SDL2 backend: real time, a real window, display, sound device and cursors.
#include "platform/sdl/sdl_backend.h"

#include <chrono>

#include "platform/clock.h"
#include "platform/common/backend_base.h"
#include "platform/common/thread_periodic.h"
#include "platform/sdl/sdl_pads.h"

namespace kbz::platform {

namespace {

class SdlClock : public Clock {
 public:
  uint32_t Milliseconds() override {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  }
  void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  // Sleeps until the counter's next millisecond begins.
  uint32_t WaitForTick(uint32_t since) override {
    for (;;) {
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
      const auto now = static_cast<uint32_t>(elapsed.count());
      if (now != since) return now;
      std::this_thread::sleep_until(start_ + elapsed + std::chrono::milliseconds(1));
    }
  }
  std::thread StartThread(std::function<void()> body) override { return std::thread(std::move(body)); }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Quits SDL's video subsystem (initialised by CreateSdlBackend) after everything else is gone: the first base of
// the backend, so the last thing destroyed.
struct SdlVideoGuard {
  ~SdlVideoGuard() { SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS); }
};

class SdlBackend : private SdlVideoGuard, public BackendBase<SdlClock, SdlWindow, SdlContext> {
 public:
  explicit SdlBackend(const BackendOptions& options)
      : BackendBase(options,
                    [](BackendOptions& own, SdlClock& clock, SdlWindow& window) {
                      return SdlContext{own, clock, window};
                    }),
        pads_(window_) {
    window_.SetPads(&pads_);
    MakeParts(CreateSdlDisplay, CreateSdlSoundDevice, CreateSdlCursors);
  }
  ~SdlBackend() override { window_.SetPads(nullptr); }

  Pads& pads() override { return pads_; }
  Periodic& periodic() override { return periodic_; }

 private:
  SdlPads pads_;
  ThreadPeriodic periodic_{clock_};  // last: stops what still runs while the rest is there
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend(const BackendOptions& options, std::string* error) {
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (error != nullptr)
      *error = std::string("cannot open a display (") + SDL_GetError() + "); use --headless to run without one";
    return nullptr;
  }
  return std::make_unique<SdlBackend>(options);
}

namespace {

// Tried first whenever it is built: a machine without a display makes create() fail with a message that
// suggests --headless, rather than quietly running headless.
bool ProbeSdl() { return true; }

}  // namespace

extern const BackendEntry kSdlBackendEntry;
const BackendEntry kSdlBackendEntry = {"sdl", nullptr, ProbeSdl, CreateSdlBackend, {}, nullptr, nullptr, nullptr};

}  // namespace kbz::platform
