// The output side of the mixer: start and stop, the channel buffers, the feeding step, the update pass with
// its fades and refills, and the application's loss and regain of the focus.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/zaxo_internal.h"
#include "platform/clock.h"

namespace kbz::zaxo {

namespace {

struct ErrorText {
  uint32_t code;
  const char* text;
};

// ReportDirectSoundError searches this table one entry at a time; a code that is not listed is
// logged as unknown, with its value in hex.
constexpr ErrorText kErrorTexts[] = {
    {platform::SoundError::Unsupported, "Function not supported"},
    {platform::SoundError::NoInterface, "Unsupported interface\n-- Is DirectX 5.0 or later installed?"},
    {platform::SoundError::OutOfMemory, "Out of memory"},
    {platform::SoundError::InvalidParam, "Invalid parameter"},
    {platform::SoundError::Allocated, "Audio device in use"},
    {platform::SoundError::ControlUnavailable, "Control requested is not available"},
    {platform::SoundError::InvalidCall, "Invalid call for the current state"},
    {platform::SoundError::PriorityNeeded, "Caller doesn't have priority"},
    {platform::SoundError::BadFormat, "Unsupported audio format"},
    {platform::SoundError::NoDriver, "No audio device found"},
    {platform::SoundError::BufferLost, "Mixing buffer was lost"},
};

// This dereferences the clock without a check, so it is only for callers that have already tested
// Mixer().clock, as ZAXO_Update does before its first use.
platform::Clock& Clock() { return *Mixer().clock; }

// Lets log lines name a channel that has no sample, or a sample that has no name, as "(null)"
// instead of passing a null to the formatter.
const char* NameOf(const Sample* sample) {
  return sample != nullptr && sample->name != nullptr ? sample->name : "(null)";
}

// Starts the feeding step on the platform's periodic work; its first pass runs at once.
void StartFeeding() {
  if (Mixer().verbosity >= 1) LogMessage("ZAXO spawned feeding thread\n");
  // The task handle is kept so that StopFeeding can end the step; ZAXO_Update then runs every
  // kFeedPeriodMs (52 ms). The caller has already checked that periodic is set.
  Mixer().feeding = Mixer().periodic->Start(kFeedPeriodMs, ZAXO_Update);
}

// Ends the feeding step. It ends where its next pass was due, and time passes on the platform clock (so that a
// headless run reaches it) until then.
void StopFeeding() {
  // Returns at once when no step was started or no periodic work is set, so a repeated shutdown
  // does nothing here.
  if (Mixer().feeding == nullptr || Mixer().periodic == nullptr) return;
  Mixer().periodic->Stop(Mixer().feeding);
  Mixer().feeding = nullptr;
  if (Mixer().verbosity >= 1) LogMessage("ZAXO killed feeding thread\n");
}

// Releases the channel buffers and the device (which also ends the keep-alive buffer).
void ReleaseDevice() {
  // Holding the lock keeps a refill on another thread from touching a buffer or a decoder while it
  // is being released.
  MixerGuard guard(MixerLock());
  for (Channel& c : Channels()) {
    if (c.decoder != nullptr) CloseChannelStream(&c);
    if (c.buffer != nullptr && Mixer().device != nullptr) Mixer().device->ReleaseBuffer(c.buffer);
    c.buffer = nullptr;
  }
  // The buffers are released before the device is closed. keepAliveBuffer is only forgotten,
  // because closing the device ends it.
  if (Mixer().device != nullptr) Mixer().device->Close();
  Mixer().device = nullptr;
  Mixer().keepAliveBuffer = nullptr;
}

// A failed start leaves nothing behind that a later start or the exit could trip over: no feeding, no buffers,
// no channels to find.
bool FailInit() {
  // The feeding step is stopped before the device goes, so no pass refills a released buffer. A
  // zero channelCount then makes the update pass and ZAXO_SetActive skip every record.
  StopFeeding();
  ReleaseDevice();
  Mixer().channelCount = 0;
  return false;
}

void FreeSamples() {
  MixerGuard guard(MixerLock());
  for (Sample& s : Samples()) {
    // A record without a name is free, because ZAXO_LoadSample picks free records by a null name.
    // Clearing the name here makes the record free again.
    if (s.name == nullptr) continue;
    std::free(s.name);
    s.name = nullptr;
    std::free(s.data);
    s.data = nullptr;
  }
}

}  // namespace

void ReportDirectSoundError(const char* step, uint32_t code) {
  char message[kLogTextBytes];
  const char* text = nullptr;
  for (const ErrorText& e : kErrorTexts)
    if (e.code == code) text = e.text;
  if (text != nullptr)
    std::snprintf(message, sizeof message, "%s: %s", step, text);
  else
    std::snprintf(message, sizeof message, "%s: Unknown DirectSound error: 0x%x", step, code);
  LogMessage("ZAXO DirectSound error: '%s'\n", message);
}

// Returns null when there is no device, or when creation fails (which is logged). Each buffer
// holds channelBufferBytes; for example, at 44100 Hz that is 176400 bytes.
platform::SoundBuffer* CreateChannelBuffer(int32_t channels) {
  if (Mixer().device == nullptr) return nullptr;
  platform::SoundBufferFormat format;
  format.channels = channels;
  format.rate = Mixer().outputRate;
  format.bytes = static_cast<uint32_t>(Mixer().channelBufferBytes);
  platform::SoundBuffer* buffer = nullptr;
  const uint32_t result = Mixer().device->CreateBuffer(format, &buffer);
  if (platform::Failed(result) || buffer == nullptr) {
    ReportDirectSoundError("CreateSoundBuffer", result);
    return nullptr;
  }
  return buffer;
}

bool ZAXO_InitAudio(int rate, int channelCount, int noThread) {
  LogMessage("ZAXO_InitAudio ()\n");
  // The table has 64 records and the four stereo records are counted back from the count: keep it in range.
  int32_t count = channelCount;
  // For example, 100 becomes 64 and 2 becomes 4; either change is logged.
  if (count < kMinChannels) count = kMinChannels;
  if (count > kMaxChannels) count = kMaxChannels;
  if (count != channelCount) LogMessage("ZAXO channel count %d out of range, using %d\n", channelCount, count);

  // A running feeding step reads the mixer's state: it is stopped (by the shutdown) before anything shared is
  // written.
  ZAXO_ShutdownAudio();
  {
    MixerGuard guard(MixerLock());
    Mixer().outputRate = rate;
    Mixer().masterVolume = 1.0f;
    Mixer().activeFlag = false;
    Mixer().playingCount = 0;
    // Four bytes per frame, so 22050 Hz gives 88200. The product is computed in 64 bits and
    // clamped to 0..INT32_MAX, so a negative or huge rate cannot overflow the 32-bit field.
    const int64_t bytes = static_cast<int64_t>(rate) * 4;
    Mixer().channelBufferBytes = bytes < 0 ? 0 : (bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes));
    Mixer().channelCount = count;
  }

  // Without a clock no device is opened, and the start fails. channelCount is reset to 0 so that
  // no loop walks the channel records.
  platform::SoundDevice* device = Mixer().clock != nullptr ? Mixer().outputDevice : nullptr;
  if (device == nullptr) {
    ZAXO_ShutdownAudio();
    Mixer().channelCount = 0;
    return false;
  }
  // Open must return exactly Ok, while the later steps only need to avoid Failed. The device is
  // stored only after it opens, so FailInit on an open failure does not close a device that was
  // never opened.
  uint32_t result = device->Open();
  if (result != platform::Ok) {
    ReportDirectSoundError("DirectSoundCreate", result);
    return FailInit();
  }
  Mixer().device = device;
  result = device->SetCooperativeLevel();
  if (platform::Failed(result)) {
    ReportDirectSoundError("SetCooperativeLevel", result);
    return FailInit();
  }
  result = device->SetOutputFormat(rate);
  if (platform::Failed(result)) {
    ReportDirectSoundError("SetFormat", result);
    return FailInit();
  }

  {
    MixerGuard guard(MixerLock());
    // Every record is reset, including those past the count. The last kStereoChannels records
    // within the count get stereo buffers: with a count of 8, records 0 to 3 are mono and 4 to 7
    // are stereo. A buffer that fails to be created stays null, and both the update pass and the
    // refill skip it.
    for (Channel& c : Channels()) c = Channel{};
    for (int32_t i = 0; i < count; ++i) {
      const int32_t channels = i < count - kStereoChannels ? 1 : 2;
      Channels()[i].buffer = CreateChannelBuffer(channels);
      Channels()[i].bufferChannels = channels;
      Channels()[i].bufferBytes = Mixer().channelBufferBytes;
    }
  }

  // With noThread set, or with no periodic work, no feeding step is started.
  if (noThread == 0 && Mixer().periodic != nullptr) StartFeeding();

  bool keptAlive = false;
  {
    MixerGuard guard(MixerLock());
    // A mono buffer filled with silence and played looping. If it cannot be created, locked or
    // filled, the whole start fails.
    Mixer().keepAliveBuffer = CreateChannelBuffer(1);
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (Mixer().keepAliveBuffer != nullptr) {
      result = Mixer().keepAliveBuffer->Lock(&data, &size);
      if (platform::Failed(result)) {
        ReportDirectSoundError("Lock", result);
      } else {
        std::memset(data, 0, size);
        Mixer().keepAliveBuffer->Unlock(data, size);
        Mixer().keepAliveBuffer->Play(true);
        keptAlive = true;
      }
    }
  }
  // Never wait for the feeding step while holding the lock: it may need the lock to finish its pass.
  if (!keptAlive) return FailInit();
  // Set only once the start has succeeded; ZAXO_SetActive compares against this flag.
  Mixer().activeFlag = true;
  return true;
}

void ZAXO_ShutdownAudio() {
  // The order matters: the feeding step stops before the samples are freed and the device is
  // released, so no pass reads freed sample data or a released buffer.
  Mixer().activeFlag = false;
  LogMessage("ZAXO_ShutdownAudio ()\n");
  StopFeeding();
  FreeSamples();
  ReleaseDevice();
}

void ZAXO_Update() {
  if (Mixer().clock == nullptr) return;
  while (Mixer().updateBusy.exchange(true)) Clock().Sleep(5);
  const uint32_t now = Clock().Milliseconds();
  // The first pass in the process takes its own time as the previous time, so its elapsed time is
  // 0 and it returns early.
  if (!Mixer().anyPass) {
    Mixer().previousTime = now;
    Mixer().anyPass = true;
  }
  // Unsigned subtraction survives the wrap of the millisecond counter: a previous time of
  // 0xFFFFFFF0 and a current time of 0x10 give an elapsed time of 32.
  const uint32_t elapsed = now - Mixer().previousTime;
  Mixer().previousTime = now;
  const float dt = static_cast<float>(elapsed * 0.001);
  // Both early returns clear updateBusy; otherwise every later pass would spin at the line above.
  if (dt == 0.0f || Mixer().channelCount < 1) {
    Mixer().updateBusy.store(false);
    return;
  }
  for (int32_t i = 0; i < Mixer().channelCount && i < kMaxChannels; ++i) {
    Channel& c = Channels()[i];
    // The lock is taken once per record, so the caller's thread can get in between records.
    MixerGuard guard(MixerLock());
    if (c.buffer == nullptr || c.id == 0 || !c.started) continue;
    if (c.fadeRate != 0.0f) {
      // For example, with fadeRate -2 and dt 0.052, the level drops by 0.104 each pass, so a fade
      // from 1 reaches 0 after 10 passes.
      c.fadeLevel = c.fadeLevel + dt * c.fadeRate;
      float a = c.fadeLevel;
      if (a < 0.0f) a = 0.0f;
      if (a > 1.0f) a = 1.0f;
      // A fade-in that reaches 1 ends the fade, and ZAXO_SetVolume restores the plain volume. The
      // continue skips the refill for this pass.
      if (c.fadeRate > 0.0f && c.fadeLevel >= 1.0f) {
        LogMessage("#%d '%s' hit one, removing fade mod\n", c.id, NameOf(c.sample));
        c.fadeLevel = 1.0f;
        c.fadeRate = 0.0f;
        ZAXO_SetVolume(c.id, c.volume);
        continue;
      }
      if (c.fadeRate < 0.0f && c.fadeLevel <= 0.0f) {
        LogMessage("#%d '%s' hit zero, stopping\n", c.id, NameOf(c.sample));
        c.fadeRate = 0.0f;
        c.fadeLevel = 0.0f;
        FinishChannel(&c);
        continue;
      }
      float v = a * c.volume * Mixer().masterVolume;
      // A NaN fails every comparison, so this test turns it into silence.
      if (!(v >= 0.0f)) v = 0.0f;
      if (v > 1.0f) v = 1.0f;
      c.buffer->SetVolume(VolumeToAttenuation(v));
    }
    RefillChannel(&c);
  }
  Mixer().updateBusy.store(false);
}

// got is the number of sample bytes written into the half, rounded up to whole frames of 2 bytes
// per buffer channel. For example, stereo with base 88200 and got 1001 gives silenceAt 89204. When
// the half was filled, got is negative, or the sample is neither PCM nor streamed, no silence is
// recorded.
void NoteTrailingSilence(Channel* channel, int32_t base, int32_t half, int32_t got) {
  const int32_t type = channel->sample != nullptr ? channel->sample->type : SAMPLE_NULL;
  if ((type != SAMPLE_PCM && type != SAMPLE_STREAMED) || got >= half || got < 0) {
    channel->silenceAt = -1;
    return;
  }
  const int32_t block = 2 * (channel->bufferChannels > 0 ? channel->bufferChannels : 1);
  channel->silenceAt = base + (got + block - 1) / block * block;
  channel->silenceEnd = base + half;
  if (channel->silenceAt >= channel->silenceEnd) channel->silenceAt = -1;
}

void RefillLoopedTail(Channel* channel) {
  Channel& c = *channel;
  // Only a started, looping channel that has silence recorded is handled.
  if (!c.started || c.silenceAt < 0 || c.buffer == nullptr || c.loop == 0) return;
  uint32_t play = 0;
  uint32_t write = 0;
  if (platform::Failed(c.buffer->GetCurrentPosition(&play, &write))) return;
  const int32_t half = c.bufferBytes / 2;
  const int32_t regionHalf = c.silenceAt >= half ? 1 : 0;
  const int32_t playHalf = static_cast<int32_t>(play) >= half ? 1 : 0;
  int32_t from = c.silenceAt;
  if (playHalf == regionHalf) {
    // The device is already playing this half: leave what lies between its two cursors alone.
    const int32_t block = 2 * (c.bufferChannels > 0 ? c.bufferChannels : 1);
    int32_t ahead = static_cast<int32_t>(write);
    // A write cursor below the play cursor has wrapped. Adding bufferBytes pushes it past the
    // half, so the test below returns without writing.
    if (ahead < static_cast<int32_t>(play)) ahead += c.bufferBytes;
    ahead = (ahead + block - 1) / block * block;
    if (ahead > from) from = ahead;
  }
  // Cleared whether or not anything is written, so each recorded silence is refilled at most once.
  c.silenceAt = -1;
  if (from >= c.silenceEnd) return;
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (platform::Failed(c.buffer->Lock(&data, &size))) return;
  // Writes only when the locked region reaches silenceEnd.
  if (size >= static_cast<uint32_t>(c.silenceEnd)) FillChunk(c.silenceEnd - from, &c, data + from);
  c.buffer->Unlock(data, size);
}

// Double buffering: the device plays one half while the other is written. An unstarted channel has
// its nextHalf primed unconditionally. A started channel first advances played by how far the play
// cursor moved, counting the wrap: with a buffer of 176400, a last cursor of 170000 and a cursor
// of 1000, the distance is 7400.
void RefillChannel(Channel* channel) {
  MixerGuard guard(MixerLock());
  Channel& c = *channel;
  if (c.sample == nullptr || c.id == 0 || c.buffer == nullptr) return;
  const int32_t half = c.bufferBytes / 2;
  int32_t target = c.nextHalf;
  if (c.started) {
    uint32_t play = 0;
    uint32_t write = 0;
    if (platform::Failed(c.buffer->GetCurrentPosition(&play, &write))) return;
    int32_t delta = static_cast<int32_t>(play) - c.lastPlayCursor;
    if (delta < 0) delta += c.bufferBytes;
    // The addition is done unsigned, so the counter wraps instead of overflowing as a signed
    // value.
    c.played = static_cast<int32_t>(static_cast<uint32_t>(c.played) + static_cast<uint32_t>(delta));
    if (c.loop == 0) {
      c.remaining -= delta;
      // A non-looping channel is finished once the bytes it has played use up what remained.
      if (c.remaining <= 0) {
        FinishChannel(&c);
        return;
      }
    }
    c.lastPlayCursor = static_cast<int32_t>(play);
    // The target is the half the play cursor is not in. A refill happens only when that half is
    // nextHalf and the write cursor is not in it, so each half is written once per trip of the
    // play cursor.
    target = static_cast<int32_t>(play) >= Mixer().channelBufferBytes / 2 ? 0 : 1;
    const int32_t writeHalf = static_cast<int32_t>(write) >= Mixer().channelBufferBytes / 2 ? 1 : 0;
    if (c.nextHalf != target || writeHalf == target) return;
  }
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (platform::Failed(c.buffer->Lock(&data, &size))) return;
  if (size >= static_cast<uint32_t>(2 * half)) {
    const int32_t base = target == 1 ? half : 0;
    const int32_t got = FillChunk(half, &c, data + base);
    NoteTrailingSilence(&c, base, half, got);
  }
  c.nextHalf = 1 - target;
  c.buffer->Unlock(data, size);
}

int32_t FillChunk(int32_t n, Channel* channel, uint8_t* destination) {
  const Sample* sample = channel->sample;
  switch (sample != nullptr ? sample->type : SAMPLE_NULL) {
    case SAMPLE_PCM:
      return FillPcm(n, channel, destination);
    case SAMPLE_STREAMED:
      return FillStream(n, channel, destination);
    case SAMPLE_DYNAMIC:
      return FillDynamic(n, channel, destination);
    default:
      // A null or unknown sample type writes silence and reports all n bytes written, so
      // NoteTrailingSilence records no silence for it.
      std::memset(destination, 0, static_cast<size_t>(n));
      return n;
  }
}

void ZAXO_SetActive(bool active) {
  // Setting the current state again does nothing.
  if (active == Mixer().activeFlag) return;
  Mixer().activeFlag = active;
  for (int32_t i = 0; i < Mixer().channelCount && i < kMaxChannels; ++i) {
    Channel& c = Channels()[i];
    MixerGuard guard(MixerLock());
    if (c.buffer == nullptr) continue;
    // Regaining the focus restores and replays only records that hold a channel and are not
    // paused; losing it stops every buffer. keepAliveBuffer is not touched either way.
    if (active) {
      if (c.id == 0 || c.paused != 0) continue;
      c.buffer->Restore();
      c.buffer->Play(true);
      RefillChannel(&c);
    } else {
      c.buffer->Stop();
    }
  }
}

}  // namespace kbz::zaxo
