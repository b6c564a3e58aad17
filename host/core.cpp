// Start-up, main loop, frames and shutdown.
#include "host/core.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "audio/zaxo.h"
#include "base/log.h"
#include "host/command_line.h"
#include "host/config.h"
#include "host/console.h"
#include "host/crash_report.h"
#include "host/host_context.h"
#include "host/input.h"
#include "host/input_record.h"
#include "host/module_loader.h"
#include "host/module_reload.h"
#include "host/services.h"
#include "host/window_proc.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "resources/image_decoder.h"
#include "resources/resource_cache.h"
#include "resources/resources.h"
#include "video/video.h"

namespace kbz {

namespace {

// The status HostStart reports for every failed start.
constexpr int kExitStartupFailed = 1;

platform::Clock& Clock() { return CurrentHost().backend->clock(); }
platform::Window& Win() { return CurrentHost().backend->window(); }

// A start-up failure a player sees without a terminal: the message box (the headless backend writes it to
// standard error) with what went wrong and the log lines the failing step wrote since `firstSlot`.
void ShowStartupFailure(const char* headline, int firstSlot) {
  // The message box text is the headline, a blank line, and then one line per log slot from
  // firstSlot up to the current slot, with leading spaces stripped.
  std::string text = headline;
  text += "\n";
  {
    // The slots are read under the log's lock, so no other writer changes them while they are
    // copied.
    const auto lock = LogLock();
    for (int slot = firstSlot; slot != LogCurrent(); slot = (slot + 1) % kLogRingLines) {
      const char* line = LogLine(slot);
      text += "\n";
      text += line + std::strspn(line, " ");
    }
  }
  Win().ShowMessageBox(text.c_str(), "kebzo is upset");
}

// Before a module is loaded, the window title is empty.
const char* ModuleWindowTitle() {
  const ModuleRecord* module = CurrentHost().module;
  return module != nullptr ? module->name : "";
}

// The quit message of the window ReInitVideo destroys does not end the program.
void SwallowNextQuit() { CurrentHost().videoReinit = true; }

}  // namespace

// An engine already present is kept, so relinking a context reuses its engine. Video receives
// pointers into host.config rather than copies, so it reads the fullscreen_desktop and scale
// values as they are whenever it uses them.
void LinkSubsystems(HostContext& host) {
  platform::Backend& backend = *host.backend;
  if (host.engine == nullptr) host.engine = std::make_unique<Engine>();
  EngineLinks links;
  VideoHost& video = links.video;
  video.window = &backend.window();
  video.display = backend.display();
  video.settings = Settings;
  video.windowTitle = ModuleWindowTitle;
  video.windowProc = WindowProc;
  video.windowRebuilding = SwallowNextQuit;
  video.setKey = SetKey;
  video.cacheBitmap = CacheBitmap;
  video.fullscreenDesktop = &host.config.fullscreenDesktop;
  video.scaleMode = &host.config.scaleMode;
  links.resources = {PrepareBitmap, LoadSoundSample, backend.cursors()};
  links.audio = {&backend.clock(), backend.soundDevice(), &backend.periodic()};
  host.engine->Link(links);
}

void UnlinkSubsystems() {
  HostContext& host = CurrentHost();
  if (host.engine != nullptr) host.engine->Unlink();
}

namespace {

// One main-loop pass's message pump. False when the program must end at once (quit message without a
// video re-init); *exitCode is then the quit message's code.
bool PumpMessages(int* exitCode) {
  // TakeMessage returning false means a quit message was taken. If a video re-init set the flag,
  // that one quit is swallowed: the flag is cleared and the pump stops for this pass, leaving the
  // rest of the queue for the next pass.
  HostContext& host = CurrentHost();
  platform::Window& window = Win();
  while (window.HasMessage()) {
    platform::Message message;
    if (!window.TakeMessage(&message)) {
      if (!host.videoReinit) {
        *exitCode = static_cast<int>(message.wParam);
        return false;
      }
      host.videoReinit = false;
      break;
    }
    // Each message is recorded before it is dispatched, so the recording keeps the order the
    // window procedure saw.
    RecordMessage(message);
    window.Dispatch(message);
  }
  return true;
}

}  // namespace

bool AudioInit() {
  HostContext& host = CurrentHost();
  const ModuleSettings& s = Settings();
  host.audioInterface = ZAXO_GetInterface();
  // A failure leaves audio off but does not stop start-up; CoreInit stores the result in
  // audioRunning.
  if (!host.audioInterface->ZAXO_InitAudio(s.sampleRate, s.channelCount, 0)) {
    LogPrintf("-Sound Init Error: audio not enabled.\n");
    return false;
  }
  host.audioInterface->ZAXO_SetLogCallback(AudioLogSink);
  LogPrintf("-Initialized %dHz DirectSound 16-bit stereo output with %d channels.\n", s.sampleRate, s.channelCount);
  return true;
}

// Input and the resource cache are cleared first. Then the image decoder is loaded, the module's
// settings are corrected in place, video is opened, and audio is started. Only a missing decoder
// or a failed video start ends start-up.
bool CoreInit() {
  HostContext& host = CurrentHost();
  ModuleSettings& s = Settings();
  ClearInput();
  LogPrintf("> cache root %d bytes\n", static_cast<int>(sizeof(ResourceCache)));
  ClearResourceCache();
  std::string decoderFailure;
  if (!LoadImageDecoder(&decoderFailure)) {
    LogPrintf("<= Missing file: 'image_tool.dll'.\n");
    LogLoadFailure("image_tool.dll", decoderFailure);
    Win().ShowMessageBox("Missing file image_tool.dll\n", "kebzo is upset");
    return false;
  }
  LogPrintf("> video parms: %dx%dx%d ", s.width, s.height, s.bitsPerPixel);
  LogPrintf(s.windowed != 0 ? "windowed" : "fullscreen");
  // A true result means the settings were invalid and were changed, which is why the else branch
  // logs the forced values.
  if (!CorrectVideoSettings(&s)) {
    LogPrintf("\n");
  } else {
    LogPrintf(" ... invalid => forcing ok\n");
    LogPrintf("Prog Video parms: %dx%dx%d fullscreen", s.width, s.height, s.bitsPerPixel);
  }
  LogPrintf("> audio parms: %dHz stereo output with %d channels", s.sampleRate, s.channelCount);
  if (!CorrectAudioSettings(&s)) {
    LogPrintf("\n");
  } else {
    LogPrintf(" ... invalid  => forcing ok\n");
    LogPrintf("Progs Audio parms: %dHz stereo output with %d channels ... ok\n", s.sampleRate, s.channelCount);
  }
  LogPrintf("> video & core init\n");
  // The slot before InitVideo starts, so the failure box shows only the lines video start-up
  // wrote.
  const int videoLog = LogCurrent();
  if (!InitVideo()) {
    ShowStartupFailure("Cannot open the game's window and display.", videoLog);
    return false;
  }
  LogPrintf("> audio init\n");
  host.audioRunning = AudioInit();
  // The mixer gets no interface when audio failed to start.
  SetSoundMixer(host.audioRunning ? host.audioInterface : nullptr);
  return true;
}

void RunFrame(int32_t elapsedMs) {
  HostContext& host = CurrentHost();
  // A long stall does not become one huge step: for example, 2500 ms is fed to the module as 100
  // ms (0.1 s). Values up to 1000 ms pass unchanged.
  if (elapsedMs > 1000) elapsedMs = 100;
  const float seconds = static_cast<float>(elapsedMs) * 0.001f;
  LatchInputFrame();
  if (host.module->Update != nullptr) {
    // The scope is given the number of the frame about to run, which is one past the frames
    // already counted.
    ModuleCallScope call(host.framesRun + 1);
    host.module->Update(seconds);
  }
  ++host.framesRun;
  // A limit of -1 never ends the run. With a limit of 3, quit is set at the end of the third
  // frame. A limit of 0 still runs one frame, because the check follows the update.
  if (host.frameLimit >= 0 && host.framesRun >= host.frameLimit) host.quit = true;
  // An inactive window still updates the module but draws, counts and presents nothing.
  if (!host.appActive) return;
  if (ConsoleIsOpen()) DrawConsole();
  host.frameCounter += 1;
  host.frameSeconds += static_cast<float>(elapsedMs) * 0.001f;
  // The rate is averaged over at least one second of active frames. For example, 61 frames over
  // 1.004 s gives about 60.76.
  if (host.frameSeconds >= 1.0f) {
    host.framesPerSecond = static_cast<float>(host.frameCounter) / host.frameSeconds;
    host.frameCounter = 0;
    host.frameSeconds = 0.0f;
  }
  if (OverlayIsOn()) DrawOverlay();
  PresentFrame();
}

void AudioShutdown() {
  const HostContext& host = CurrentHost();
  FlushSoundCache();
  LogPrintf("-Shutdown Sound\n");
  if (host.audioRunning) host.audioInterface->ZAXO_ShutdownAudio();
  platform::SoundDevice* device = host.backend != nullptr ? host.backend->soundDevice() : nullptr;
  // Only a non-negative underrun count is logged.
  if (device != nullptr && device->Underruns() >= 0)
    LogPrintf("Sound device underruns: %lld\n", static_cast<long long>(device->Underruns()));
}

void GraphicsShutdown() {
  FlushFontCache();
  LogPrintf("-Shutdown Graphics\n");
  LogPrintf("-Shutdown Core\n");
  ShutdownVideo();
  // Written to standard output only. The keystroke wait that followed it is left out: a program started
  // from a terminal must not hang at exit.
  std::fputs("<Press enter to exit>\n", stdout);
  std::fflush(stdout);
}

// Bitmaps are flushed first, then audio is shut down, then fonts and video.
void CoreShutdown() {
  FlushBitmapCache();
  AudioShutdown();
  GraphicsShutdown();
}

bool HostStart(HostContext& host, const HostOptions& options, int* status) {
  *status = kExitStartupFailed;
  host.frameLimit = options.frames;
  // The recording is opened before the log exists, so its failure goes to standard error.
  if (!options.recordPath.empty() && !RecordOpen(options.recordPath)) {
    std::fprintf(stderr, "kebzo: cannot write the recording '%s'\n", options.recordPath.c_str());
    return false;
  }
  LogAllocate();
  host.services = BuildServicesTable();
  // The config must be read before the live-input check below, which uses recordInput.
  ReadConfig();
  // A run from live input keeps its own recording unless --record names one or kebzo.ini turns it off.
  if (options.recordPath.empty() && host.config.recordInput != 0 && host.backend->LiveInput()) RecordOpenForRun();
  LogPrintf("INIT KEBZO (BUILD 00%d)\n", kBuildNumber);
  LogPrintf("-----------------------\n");
  // The subsystems are linked after ReadConfig, so video's config pointers and hooks are in place
  // before the module or video is touched.
  LinkSubsystems(host);
  ModuleReloadSetup(options.watch, options.module);
  const int moduleLog = LogCurrent();
  ModuleRecord* record = LoadGameModule(options.module.c_str(), options.watch);
  if (record == nullptr) {
    // Unlike the video failure, the listed lines start one slot past the slot that was current
    // before loading.
    ShowStartupFailure(("Missing or broken file " + options.module).c_str(), (moduleLog + 1) % kLogRingLines);
    return false;
  }
  host.module = record;
  host.services->settings = record->settings;
  LogPrintf("=> Config %d%d\n", host.config.consoleEnabled, host.config.logToFile);
  LogPrintf("=> Core init\n");
  if (!CoreInit()) return false;
  LogPrintf("=> Prog init\n");
  LogPrintf("> prog version %.2f\n", static_cast<double>(record->version));
  if (record->Init != nullptr) {
    ModuleCallScope call(ModuleCall::Init);
    record->Init();
  }
  // This baseline makes the first pass's elapsed time measure from the end of start-up, not from
  // program start.
  host.lastPassTime = Clock().Milliseconds();
  // Paired with EndPeriod in HostStop, which runs on every path after a successful start.
  Clock().BeginPeriod();
  *status = 0;
  return true;
}

platform::PassResult HostPass(HostContext& host) {
  host.backend->BeginPass();
  RecordBeginPass();
  if (!PumpMessages(&host.exitCode)) {
    // The run stops without HostStop's module shutdown, so EndRun treats it as abandoned.
    host.windowGone = true;
    return platform::PassResult::Done;
  }
  ModuleReloadPass();
  host.pacing.Wait(Clock());
  const uint32_t now = Clock().WaitForTick(host.lastPassTime);
  // Unsigned subtraction survives a wrap of the millisecond counter: a last time of 0xFFFFFFF0 and
  // a now of 0x10 give 32.
  const uint32_t elapsed = now - host.lastPassTime;
  RecordStep(elapsed);
  // The frame runs only when the active window is the main window. A null active window counts as
  // inactive.
  if (Win().ActiveWindow() != nullptr && Win().ActiveWindow() == MainWindow()) {
    host.appActive = true;
    if (host.appVisible)
      RunFrame(static_cast<int32_t>(elapsed > 0x7FFFFFFFu ? 0x7FFFFFFFu : elapsed));
    else
      Clock().Sleep(10);
    if (host.audioInterface != nullptr) host.audioInterface->ZAXO_SetActive(true);
  } else {
    host.appActive = false;
    Clock().Sleep(20);
  }
  // The pass time advances on every path, idle ones included, so idle sleeps are not added to the
  // next frame's elapsed time.
  host.lastPassTime = now;
  return host.quit ? platform::PassResult::Done : platform::PassResult::Continue;
}

int HostStop(HostContext& host) {
  Clock().EndPeriod();
  RecordClose();
  // After a quit message, the module stays loaded and nothing is shut down. EndRun then sees
  // services and module still set and treats the run as abandoned.
  if (host.windowGone) return host.exitCode;
  // A reload may have replaced the module the run started with.
  if (host.module->Shutdown != nullptr) {
    ModuleCallScope call(ModuleCall::Shutdown);
    host.module->Shutdown();
  }
  UnloadGameModule();
  // Clearing the module is what lets EndRun see a normal end and free the context.
  host.module = nullptr;
  CoreShutdown();
  LogFree();
  return 0;
}

namespace {

// The end of a run, once: the context goes (or stays current, never freed, when the run was abandoned), then the
// caller hears of it.
void EndRun(std::unique_ptr<HostContext> context, int status, const HostEnded& ended) {
  // Both pointers are set only when start-up failed after loading the module, or when the window
  // went away.
  const bool abandoned = context->services != nullptr && context->module != nullptr;
  if (abandoned) {
    // The process ends at once, without tearing down what still runs: the context stays current and is
    // never freed.
    static_cast<void>(context.release());
  } else {
    // UnlinkSubsystems works on the current context, so it must run before the current context is
    // cleared.
    UnlinkSubsystems();
    SetCurrentHost(nullptr);
    context.reset();
  }
  ended(status, abandoned);
}

}  // namespace

void StartHost(platform::Backend& backend, const HostOptions& options, HostEnded ended) {
  auto context = std::make_unique<HostContext>();
  context->backend = &backend;
  // The context must be current before HostStart, since every step reaches the host through
  // CurrentHost.
  SetCurrentHost(context.get());
  int status = 0;
  if (!HostStart(*context, options, &status)) {
    EndRun(std::move(context), status, ended);
    return;
  }
  // The backend keeps the pass and the end for as long as it runs the passes, which may be after this returns.
  auto run = std::make_shared<std::unique_ptr<HostContext>>(std::move(context));
  // The pass lambda takes a raw pointer. It stays valid because the stop lambda owns the context
  // until EndRun runs.
  HostContext* host = run->get();
  backend.RunPasses([host] { return HostPass(*host); },
                    [run, ended = std::move(ended)] {
                      const int stopped = HostStop(**run);
                      EndRun(std::move(*run), stopped, ended);
                    });
}

int RunHost(platform::Backend& backend, const HostOptions& options, bool* abandoned) {
  int status = 0;
  // Capturing status by reference is sound only because these backends call ended before StartHost
  // returns.
  StartHost(backend, options, [&status, abandoned](int ended, bool wasAbandoned) {
    status = ended;
    *abandoned = wasAbandoned;
  });
  return status;
}

}  // namespace kbz
