// The mixer's inner state and routines, shared by its files (and read by its tests): the Sample and Channel
// tables, the mixer-wide state and lock, the message function, and the fill routines of the refill.
//
// Threads and locks. The feeding step (ZAXO_Update every 52 ms, started by ZAXO_InitAudio, ended by
// ZAXO_ShutdownAudio) is periodic work of the platform (platform/periodic.h): on a thread of its own where the
// platform has threads, else on the caller's thread from its passes. So up to two threads use the mixer: the
// caller's thread (the host's main thread, which also runs the game module and calls every ZAXO_ operation)
// and the feeding thread.
// - MixerLock() (re-entrant) guards every call on a channel buffer and on keepAliveBuffer, opening and closing
//   stream decoders, every Channel field, the counts playingCount and idCounter, masterVolume, the sample data
//   a refill reads, and the writes of outputRate, channelBufferBytes and channelCount.
// - outputRate, channelBufferBytes and channelCount are written only while no feeding step runs (ZAXO_InitAudio
//   stops it, through ZAXO_ShutdownAudio, before writing them), so the step may read them without the lock.
//   The caller's thread alone touches activeFlag, feeding, device, clock, periodic and the sample table's names.
// - updateBusy (one update pass at a time) and logCallback are atomics.
// - Order: MixerLock first, then the sound device's own lock (taken inside each buffer call; the device never
//   calls back into the mixer), then the log's lock (LogMessage may be called with MixerLock held). Never wait
//   for the feeding step, nor sleep on the clock (where there are no threads a sleep may run the step, on the
//   same thread), while holding MixerLock: the step needs the lock to finish.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "kebzo/audio.h"
#include "platform/clock.h"
#include "platform/periodic.h"
#include "platform/sound_device.h"

struct OggVorbis_File;

namespace kbz::zaxo {

inline constexpr int kMaxSamples = 512;
inline constexpr int kMaxChannels = 64;
inline constexpr int kMinChannels = 4;
inline constexpr int kStereoChannels = 4;     // the last four set-up records have stereo buffers
inline constexpr int kAllocSearchLimit = 32;  // AllocChannel looks at the first 32 records only
inline constexpr int kMaxInstances = 8;
inline constexpr int kLogTextBytes = 1024;
inline constexpr uint32_t kFeedPeriodMs = 52;
inline constexpr int kMaxDecodeErrors = 34;

// One mixing channel: a secondary buffer fed half at a time from its sample.
struct Channel {
  int32_t id = 0;              // handle returned by play; 0 = free
  int32_t bufferChannels = 0;  // 1 or 2, fixed at init
  platform::SoundBuffer* buffer = nullptr;
  int32_t bufferBytes = 0;
  int32_t nextHalf = 0;        // the half the next refill writes
  int32_t lastPlayCursor = 0;  // play cursor seen by the previous refill
  bool started = false;        // started by play; the update pass ignores channels without it
  Sample* sample = nullptr;
  int32_t loop = 0;
  int32_t paused = 0;
  float volume = 0.0f;  // as given
  float pan = 0.0f;     // -1..1
  float frequency = 0.0f;
  float fadeRate = 0.0f;              // fadeLevel change per second; 0 = no fade
  float fadeLevel = 0.0f;             // applied clamped to 0..1
  int32_t remaining = 0;              // bytes still to play; -1 while looping
  int32_t played = 0;                 // bytes played since the start
  int32_t readPos = 0;                // PCM byte offset, or the stream decoder's byte offset in the Ogg file
  OggVorbis_File* decoder = nullptr;  // open stream decoder; null when closed
  Sample* segment = nullptr;          // dynamic channels: current segment, null = not chosen yet
  int32_t segmentIndex = 0;
  int64_t syncPcm = -1;    // dynamic channels started at another's position: PCM byte offset for the first segment
  int32_t silenceAt = -1;  // buffer offset where the last refill's silence after the sample's end begins; -1: none
  int32_t silenceEnd = 0;  // end of that refill's half
};

struct MixerState {
  int32_t outputRate = 0;
  int32_t channelCount = 0;
  int32_t channelBufferBytes = 176400;
  float masterVolume = 1.0f;
  int32_t playingCount = 0;
  bool activeFlag = false;
  int32_t idCounter = 1;
  int32_t verbosity = 1;
  std::atomic<ZAXO_LogCallback> logCallback{nullptr};
  platform::SoundBuffer* keepAliveBuffer = nullptr;
  platform::SoundDevice* device = nullptr;        // open output device; null when none
  platform::Clock* clock = nullptr;               // the platform's clock (ZAXO_UsePlatform); null when none
  platform::SoundDevice* outputDevice = nullptr;  // the device ZAXO_InitAudio opens (ZAXO_UsePlatform)
  platform::Periodic* periodic = nullptr;         // runs the feeding step (ZAXO_UsePlatform); null: no feeding
  platform::PeriodicTask* feeding = nullptr;      // the feeding step while it runs
  std::atomic<bool> updateBusy{false};
  bool anyPass = false;       // an update pass has run in this process
  uint32_t previousTime = 0;  // the previous pass's time in milliseconds
  int32_t lastSwitchId = 0;   // the id given to the previous ZAXO_DynSwitchSample
};

// Everything the mixer keeps: owned by the engine and linked for the run (LinkAudio, audio/zaxo.h).
struct AudioState {
  AudioState();
  ~AudioState();
  AudioState(const AudioState&) = delete;
  AudioState& operator=(const AudioState&) = delete;

  Sample samples[kMaxSamples];
  Sample fallbackSample;  // what ZAXO_LoadSample hands out once the sample table is full
  Channel channels[kMaxChannels];
  MixerState mixer;
  std::unique_ptr<OggVorbis_File[]> decoders;  // one per channel record, used while that channel's stream is open
};

namespace detail {
extern AudioState* g_linked;  // set by LinkAudio, cleared by UnlinkAudio
}  // namespace detail

// The linked state's parts: each operation reaches them through the one link (an inline load, no call).
inline MixerState& Mixer() { return detail::g_linked->mixer; }
inline Channel (&Channels())[kMaxChannels] { return detail::g_linked->channels; }
inline Sample (&Samples())[kMaxSamples] { return detail::g_linked->samples; }
inline Sample& FallbackSample() { return detail::g_linked->fallbackSample; }
inline OggVorbis_File* StreamDecoders() { return detail::g_linked->decoders.get(); }

// The re-entrant lock around every buffer call, decoder open and close, refill and channel change.
std::recursive_mutex& MixerLock();
using MixerGuard = std::lock_guard<std::recursive_mutex>;

// Formats a message (cut to 1023 characters) and hands it to the log callback.
void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

Channel* FindChannel(int32_t id);
Channel* AllocChannel(int32_t channels);
void FinishChannel(Channel* channel);
int32_t SampleLength(const Sample* sample);
int32_t VolumeToAttenuation(float v);
int32_t ChannelIndex(const Channel* channel);

// Device side.
platform::SoundBuffer* CreateChannelBuffer(int32_t channels);
void ReportDirectSoundError(const char* step, uint32_t code);
void RefillChannel(Channel* channel);
// Records where the silence after a sample's end starts in the half just written.
void NoteTrailingSilence(Channel* channel, int32_t base, int32_t half, int32_t got);
// For a channel just made to loop: writes the sound again over that silence where the device has not played
// it yet.
void RefillLoopedTail(Channel* channel);
int32_t FillChunk(int32_t n, Channel* channel, uint8_t* destination);

// Playback side.
int32_t FillPcm(int32_t n, Channel* channel, uint8_t* destination);
int32_t StartChannel(Sample* sample, float volume, float pan, unsigned flags, Channel* from);
void ApplyVolume(Channel* channel);
void ApplyPan(Channel* channel);

// Streaming side.
bool OpenChannelStream(Channel* channel);
void CloseChannelStream(Channel* channel);
int32_t FillStream(int32_t n, Channel* channel, uint8_t* destination);
int32_t FillDynamic(int32_t n, Channel* channel, uint8_t* destination);
Sample* CurrentSegment(Channel* channel);
Sample* NextSegment(Channel* channel);
int32_t PlaySampleFrom(Sample* sample, float volume, float pan, unsigned flags, Channel* from);
// Seeks an open stream decoder to a PCM byte offset (frames x channels x 2); false when it cannot.
bool SeekChannelStream(Channel* channel, int64_t pcmByte);
// The PCM byte offset an open stream decoder stands at; -1 when none.
int64_t TellChannelStream(Channel* channel);

// The 23 operations.
bool ZAXO_InitAudio(int rate, int channelCount, int noThread);
void ZAXO_ShutdownAudio();
void ZAXO_SetLogCallback(ZAXO_LogCallback callback);
void ZAXO_SetMasterVolume(float volume);
float ZAXO_GetMasterVolume();
Sample* ZAXO_LoadSample(const char* path, int flags);
int ZAXO_PlaySample(Sample* sample, float volume, float pan, unsigned flags);
void ZAXO_SetFrequency(int id, float factor);
void ZAXO_SetVolume(int id, float volume);
void ZAXO_SetPan(int id, float pan);
void ZAXO_SetLooping(int id, int loop);
void ZAXO_SetPaused(int id, int paused);
float ZAXO_GetFrequency(int id);
float ZAXO_GetVolume(int id);
float ZAXO_GetPan(int id);
int ZAXO_GetLooping(int id);
int ZAXO_GetPaused(int id);
Sample* ZAXO_GetChannelSample(int id);
int ZAXO_GetChannelState(int id);
void ZAXO_DynSwitchSample(int id, Sample* sample, int startSegment, int transition);
void ZAXO_StopChannel(int id);
void ZAXO_Update();
void ZAXO_SetActive(bool active);

}  // namespace kbz::zaxo
