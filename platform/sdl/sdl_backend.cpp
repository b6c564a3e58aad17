// The SDL2 backend: real time, a real window, display, sound device and cursors.
#include "platform/sdl/sdl_backend.h"

#include <chrono>

#include "platform/clock.h"
#include "platform/common/thread_periodic.h"
#include "platform/sdl/sdl_pads.h"
#include "platform/user_files.h"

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

// Quits SDL's video subsystem (initialised by CreateSdlBackend) after everything else is gone.
struct SdlVideoGuard {
  ~SdlVideoGuard() { SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS); }
};

class SdlBackend : public Backend {
 public:
  explicit SdlBackend(const BackendOptions& options)
      : options_(options), context_{options_, clock_, window_}, pads_(window_) {
    window_.SetPads(&pads_);
    display_ = CreateSdlDisplay(context_);
    sound_ = CreateSdlSoundDevice(context_);
    cursors_ = CreateSdlCursors(context_);
  }
  ~SdlBackend() override {
    window_.SetPads(nullptr);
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

  void Finish() override {
    if (display_) display_->Finish();
    if (sound_) sound_->Finish();
  }

 private:
  SdlVideoGuard video_;
  BackendOptions options_;
  SdlClock clock_;
  SdlWindow window_;
  SdlContext context_;
  SdlPads pads_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<SoundDevice> sound_;
  std::unique_ptr<Cursors> cursors_;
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
