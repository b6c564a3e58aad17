// The web backend: the page's animation frames run the host's passes, and every picture copied to the front is shown
// on the page's canvas. Its deterministic mode (--virtual-clock, which the page gives with frames=) runs on the
// headless backend's virtual clock, window, display, sound device and options, reached through the backend table's
// entry, so that a page run gives the picture, capture and log of the native headless run with the same options.
#include "platform/web/web_backend.h"

#include <any>
#include <array>
#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/web/web_realtime.h"

namespace kbz::platform {

extern const BackendEntry kHeadlessBackendEntry;

namespace {

constexpr const char* kName = "web";

struct WebOptions {
  bool virtualClock = false;
};

WebOptions& WebOptionsOf(BackendOptions* options) {
  std::any& own = options->own[kName];
  if (!own.has_value()) own = WebOptions{};
  return std::any_cast<WebOptions&>(own);
}

WebOptions WebOptionsIn(const BackendOptions& options) {
  const auto found = options.own.find(kName);
  if (found == options.own.end()) return {};
  return std::any_cast<const WebOptions&>(found->second);
}

// Ours, then the deterministic mode's, which are the headless backend's and go to it.
constexpr std::array<BackendOption, 9> kOptions = {{
    {"--virtual-clock", false},
    {"--step-ms", true},
    {"--desktop-depth", true},
    {"--modes", true},
    {"--fault", true},
    {"--audio-out", true},
    {"--input", true},
    {"--user-dir", true},
    {"--no-threads", false},
}};

bool ParseOption(const std::string& option, const std::string& value, BackendOptions* options, std::string* error) {
  if (option == "--virtual-clock") {
    WebOptionsOf(options).virtualClock = true;
    return true;
  }
  return kHeadlessBackendEntry.parseOption(option, value, options, error);
}

bool FinishOptions(BackendOptions* options, std::string* error) {
  WebOptionsOf(options);
  // A page has no threads: periodic work runs from the passes.
  if (!kHeadlessBackendEntry.parseOption("--no-threads", "", options, error)) return false;
  return kHeadlessBackendEntry.finishOptions(options, error);
}

bool Probe() { return true; }

class WebBackend : public Backend {
 public:
  explicit WebBackend(std::unique_ptr<Backend> inner) : inner_(std::move(inner)) {
    if (inner_->display() != nullptr) display_ = CreateCanvasDisplay(inner_->display());
  }

  Clock& clock() override { return inner_->clock(); }
  Window& window() override { return inner_->window(); }
  Display* display() override { return display_.get(); }
  SoundDevice* soundDevice() override { return inner_->soundDevice(); }
  Cursors* cursors() override { return inner_->cursors(); }
  Pads& pads() override { return inner_->pads(); }
  Periodic& periodic() override { return inner_->periodic(); }
  std::string UserDataRoot() override { return inner_->UserDataRoot(); }
  bool LiveInput() const override { return inner_->LiveInput(); }
  void BeginPass() override { inner_->BeginPass(); }
  void Finish() override {
    if (display_) display_->Finish();
    if (inner_->soundDevice() != nullptr) inner_->Finish();
  }

  void RunPasses(const std::function<PassResult()>& pass, const std::function<void()>& done) override {
    RunPassesOnAnimationFrames(pass, done);
  }

 private:
  std::unique_ptr<Backend> inner_;
  std::unique_ptr<Display> display_;
};

// The passes handed to the page's frames, kept until the last.
struct FramePasses final : web_page::Frames {
  FramePasses(const std::function<PassResult()>& p, const std::function<void()>& d) : pass(p), done(d) {}
  std::function<PassResult()> pass;
  std::function<void()> done;
};

// One pass; true while more are to come. After the last it runs done, which ends the program.
bool RunFramePass(web_page::Frames* frames) {
  auto* passes = static_cast<FramePasses*>(frames);
  if (passes->pass() == PassResult::Continue) return true;
  web_page::PassesEnded();
  const std::function<void()> done = std::move(passes->done);
  delete passes;
  done();
  return false;
}

std::unique_ptr<Backend> CreateWebBackend(const BackendOptions& options, std::string* error) {
  if (!WebOptionsIn(options).virtualClock) return CreateRealTimeWebBackend(options);
  std::unique_ptr<Backend> inner = kHeadlessBackendEntry.create(options, error);
  if (!inner) return nullptr;
  return std::make_unique<WebBackend>(std::move(inner));
}

}  // namespace

void RunPassesOnAnimationFrames(const std::function<PassResult()>& pass, const std::function<void()>& done) {
  web_page::SetState("running");
  web_page::RunFrames(&RunFramePass, new FramePasses{pass, done});
}

extern const BackendEntry kWebBackendEntry;
const BackendEntry kWebBackendEntry = {
    kName,
    nullptr,
    Probe,
    CreateWebBackend,
    kOptions,
    ParseOption,
    FinishOptions,
    "  --virtual-clock      deterministic mode: the headless backend's virtual clock, input script and captures,\n"
    "                       shown on the page's canvas (the page gives it with frames=)\n"
    "  --step-ms MS         milliseconds the clock advances per pass (default 16)\n"
    "  --desktop-depth D    the desktop depth windowed mode adopts (default 32)\n"
    "  --modes LIST         the full-screen modes offered, e.g. 640x480x24,800x600x16\n"
    "  --fault NAME         no-display, no-sound, refuse-mode, lost-back@N, lost-back-hard@N, lost-front@N\n"
    "  --audio-out FILE     write the mixed audio output as a WAV\n"
    "  --input FILE         replay an input script\n"
    "  --user-dir DIR       the folder games' per-user folders are made in (default ./kbz-user)\n"
    "  --no-threads         periodic work runs from the passes (always, in a page)\n",
};

}  // namespace kbz::platform
