// The mixer's tables and state and their link: the audio interface, samples, channels, ids, the lock and the message
// function.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <vorbis/vorbisfile.h>

#include "audio/zaxo.h"
#include "audio/zaxo_internal.h"
#include "base/log.h"

namespace kbz {

namespace zaxo {

namespace detail {
AudioState* g_linked = nullptr;
}  // namespace detail

AudioState::AudioState() : decoders(new OggVorbis_File[kMaxChannels]()) {
  // Until the host installs its own callback the messages go to standard output.
  mixer.logCallback.store(PrintToStdout);
}

AudioState::~AudioState() {
  // Samples still loaded when a run ends without the mixer's shutdown (a run without a sound device loads
  // them all the same) belong to the state and go with it.
  for (Sample& s : samples) {
    std::free(s.name);
    std::free(s.data);
  }
}

std::recursive_mutex& MixerLock() {
  static std::recursive_mutex lock;
  return lock;
}

void LogMessage(const char* format, ...) {
  const ZAXO_LogCallback callback = Mixer().logCallback.load();
  if (callback == nullptr || format == nullptr) return;
  char text[kLogTextBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);  // longer messages are cut at 1023 characters
  va_end(args);
  callback(text);
}

void ZAXO_SetLogCallback(ZAXO_LogCallback callback) { Mixer().logCallback.store(callback); }

int32_t ChannelIndex(const Channel* channel) { return static_cast<int32_t>(channel - Channels()); }

Channel* FindChannel(int32_t id) {
  if (id == 0) return nullptr;
  for (int32_t i = 0; i < Mixer().channelCount && i < kMaxChannels; ++i)
    if (Channels()[i].id == id) return &Channels()[i];
  return nullptr;
}

Channel* AllocChannel(int32_t channels) {
  const int32_t limit = Mixer().channelCount < kAllocSearchLimit ? Mixer().channelCount : kAllocSearchLimit;
  for (int32_t i = 0; i < limit; ++i) {
    Channel& c = Channels()[i];
    if (c.id != 0 || c.bufferChannels != channels || c.buffer == nullptr) continue;
    // Ids count up from 2 and never repeat until the counter wraps; 0 (none) and -1 (every channel) are
    // never handed out.
    uint32_t next = static_cast<uint32_t>(Mixer().idCounter) + 1u;
    if (next == 0xFFFFFFFFu || next == 0) next = 1;
    Mixer().idCounter = static_cast<int32_t>(next);
    c.id = Mixer().idCounter;
    c.started = false;
    c.fadeRate = 0.0f;
    c.fadeLevel = 1.0f;
    c.segment = nullptr;
    c.segmentIndex = 0;
    c.syncPcm = -1;
    return &c;
  }
  LogMessage("ZAXO No free mixing channels available for %d chan sample!\n", channels);
  return nullptr;
}

void FinishChannel(Channel* channel) {
  if (channel == nullptr) return;
  int32_t id = 0;
  {
    MixerGuard guard(MixerLock());
    if (channel->sample == nullptr) return;
    id = channel->id;
    if (channel->decoder != nullptr) CloseChannelStream(channel);
    channel->sample->instances -= 1;
    Mixer().playingCount -= 1;
    if (Mixer().playingCount <= 0 && Mixer().keepAliveBuffer != nullptr) Mixer().keepAliveBuffer->Play(true);
    if (channel->buffer != nullptr) channel->buffer->Stop();
    channel->id = 0;
    channel->sample = nullptr;
  }
  if (Mixer().verbosity >= 2) LogMessage("ZAXO: channel #%d (id %d) finished.\n", ChannelIndex(channel), id);
}

int32_t SampleLength(const Sample* sample) {
  if (sample == nullptr) return 0;
  switch (sample->type) {
    case SAMPLE_PCM:
      return sample->dataBytes;
    case SAMPLE_STREAMED:
      return sample->pcmBytes;
    case SAMPLE_DYNAMIC:
      return -1;
    default:
      return 0;
  }
}

int32_t VolumeToAttenuation(float v) {
  if (!(v >= 0.0f)) v = 0.0f;  // NaN too
  if (v > 1.0f) v = 1.0f;
  const float c = v >= 0.15f ? (v + 2.0f) / 3.0f : 0.0f;
  return static_cast<int32_t>((1.0f - c) * -10000.0f);
}

}  // namespace zaxo

void LinkAudio(zaxo::AudioState& state, const AudioPlatform& platform) {
  zaxo::detail::g_linked = &state;
  ZAXO_UsePlatform(platform.clock, platform.device, platform.periodic);
}

void UnlinkAudio() {
  if (zaxo::detail::g_linked != nullptr) ZAXO_UsePlatform(nullptr, nullptr, nullptr);
  zaxo::detail::g_linked = nullptr;
}

void ZAXO_UsePlatform(platform::Clock* clock, platform::SoundDevice* device, platform::Periodic* periodic) {
  zaxo::Mixer().clock = clock;
  zaxo::Mixer().outputDevice = device;
  zaxo::Mixer().periodic = clock != nullptr ? periodic : nullptr;
}

AudioInterface* ZAXO_GetInterface() {
  using namespace zaxo;
  static AudioInterface table;
  table = AudioInterface{AUDIO_INTERFACE_VERSION, ZAXO_InitAudio,       ZAXO_ShutdownAudio,    ZAXO_SetLogCallback,
                         ZAXO_SetMasterVolume,    ZAXO_GetMasterVolume, ZAXO_LoadSample,       ZAXO_PlaySample,
                         ZAXO_SetFrequency,       ZAXO_SetVolume,       ZAXO_SetPan,           ZAXO_SetLooping,
                         ZAXO_SetPaused,          ZAXO_GetFrequency,    ZAXO_GetVolume,        ZAXO_GetPan,
                         ZAXO_GetLooping,         ZAXO_GetPaused,       ZAXO_GetChannelSample, ZAXO_GetChannelState,
                         ZAXO_DynSwitchSample,    ZAXO_StopChannel,     ZAXO_Update,           ZAXO_SetActive};
  return &table;
}

}  // namespace kbz
