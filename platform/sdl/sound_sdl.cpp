// The SDL2 sound device: the software mixer run in SDL's audio callback on the default output device. The
// backend initialises only SDL's video subsystem, so this device brings up SDL's audio subsystem itself.
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>

#include "platform/common/software_sound_device.h"
#include "platform/sdl/sdl_backend.h"

namespace kbz::platform {

namespace {

// SDL reaches the sound card through ALSA on Linux, and ALSA prints every failed probe of a machine without
// a sound card ("ALSA lib confmisc.c:...: cannot find card '0'", some eight lines) on standard error, where
// they tell a player nothing: the host's own log says that the game runs silent. While SDL opens the device,
// ALSA's error handler is a silent one, set through the same library SDL loads (by its name); where there is
// no ALSA library nothing changes.
extern "C" void SilentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);

class QuietAlsa {
 public:
  QuietAlsa() {
    library_ = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (library_ != nullptr) set_ = reinterpret_cast<AlsaSetErrorHandler>(dlsym(library_, "snd_lib_error_set_handler"));
    if (set_ != nullptr) set_(SilentAlsaErrors);
  }
  ~QuietAlsa() {
    if (set_ != nullptr) set_(nullptr);  // ALSA's own handler again
    if (library_ != nullptr) dlclose(library_);
  }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;

 private:
  void* library_ = nullptr;
  AlsaSetErrorHandler set_ = nullptr;
};

class SdlSoundDevice : public SoftwareSoundDevice {
 public:
  explicit SdlSoundDevice(SdlContext& context) : period_(std::clamp(context.options.audioPeriodFrames, 64, 8192)) {
    SetWriteLead(static_cast<uint32_t>(period_));
    CountUnderruns();
  }
  ~SdlSoundDevice() override { Close(); }

 protected:
  Result OpenOutputDevice() override {
    const QuietAlsa quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SoundError::NoDriver;
    audioInit_ = true;
    return Ok;
  }

  Result StartOutput(int32_t rate) override {
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(period_);
    want.callback = &SdlSoundDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    const QuietAlsa quiet;
    // No changes allowed: SDL converts to whatever the hardware takes, so the mix runs at the rate asked for.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return SDL_GetNumAudioDevices(0) == 0 ? SoundError::NoDriver : SoundError::Allocated;
    SetWriteLead(std::max<uint32_t>(have.samples, 1));
    SDL_PauseAudioDevice(device_, 0);
    return Ok;
  }

  void StopOutput() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for a running callback
    device_ = 0;
  }

  void CloseOutputDevice() override {
    if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioInit_ = false;
  }

 private:
  static void SDLCALL Callback(void* userdata, Uint8* stream, int len) {
    auto* self = static_cast<SdlSoundDevice*>(userdata);
    if (len <= 0) return;
    self->Render(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(len) / 4);
  }

  int period_;
  SDL_AudioDeviceID device_ = 0;
  bool audioInit_ = false;
};

}  // namespace

std::unique_ptr<SoundDevice> CreateSdlSoundDevice(SdlContext& context) {
  return std::make_unique<SdlSoundDevice>(context);
}

}  // namespace kbz::platform
