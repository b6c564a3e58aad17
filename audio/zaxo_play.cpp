// Playback and channel control: starting samples on channels, the per-channel setters and getters, stopping,
// the master volume, and the copy routine of PCM samples.
#include <cmath>
#include <cstring>

#include "audio/zaxo_internal.h"
#include "base/convert.h"

namespace kbz::zaxo {

namespace {

// The negated test is false for NaN as well, so for example Clamp(NaN, -1, 1) gives -1 rather than
// passing NaN through.
float Clamp(float value, float low, float high) {
  if (!(value >= low)) return low;  // NaN too
  return value > high ? high : value;
}

// Runs op on the channel with the id, or on every channel in use (in index order) for id -1.
template <typename Op>
void ForChannels(int32_t id, Op op) {
  // The lock is held for the whole walk, so op sees no change from the feeding thread between
  // channels; MixerLock is recursive, so op may call functions that lock it again.
  MixerGuard guard(MixerLock());
  if (id == -1) {
    // Bounding by both the channel count and kMaxChannels keeps the walk inside the table even if
    // channelCount is larger.
    for (int32_t i = 0; i < Mixer().channelCount && i < kMaxChannels; ++i)
      if (Channels()[i].id != 0) op(&Channels()[i]);
    return;
  }
  // FindChannel gives null for id 0 or an id no channel holds, so a stale id does nothing.
  if (Channel* c = FindChannel(id)) op(c);
}

// Without a sample nothing is stored, not even the factor.
void SetFrequencyOf(Channel* c, float factor) {
  if (c->sample == nullptr) return;
  int32_t hz = TruncateToInt32(static_cast<float>(c->sample->rate) * factor);
  c->frequency = factor;
  // Only the device rate is clamped, not the stored factor: a 22050 Hz sample at factor 0.002
  // gives 44 and becomes 100 Hz, factor 10 gives 220500 and becomes 100000, and any negative
  // factor becomes 100.
  if (hz < 100) hz = 100;
  if (hz > 100000) hz = 100000;
  if (c->buffer != nullptr) c->buffer->SetFrequency(static_cast<uint32_t>(hz));
}

void SetVolumeOf(Channel* c, float volume) {
  c->volume = volume;
  ApplyVolume(c);
}

void SetPanOf(Channel* c, float pan) {
  c->pan = Clamp(pan, -1.0f, 1.0f);
  ApplyPan(c);
}

void SetPausedOf(Channel* c, int paused) {
  const int32_t value = paused != 0 ? 1 : 0;
  // Normalizing to 0 or 1 first means a repeated request never calls Stop or Play on the buffer a
  // second time.
  if (value == c->paused) return;
  c->paused = value;
  if (c->buffer == nullptr) return;
  if (value != 0)
    c->buffer->Stop();
  else
    c->buffer->Play(true);
}

}  // namespace

void ApplyVolume(Channel* c) {
  // Master and channel volume multiply before the clamp: master 0.5 with channel 0.2 gives 0.1,
  // which VolumeToAttenuation maps to full attenuation (-10000) because it is below 0.15.
  const float v = Clamp(Mixer().masterVolume * c->volume, 0.0f, 1.0f);
  if (c->buffer != nullptr) c->buffer->SetVolume(VolumeToAttenuation(v));
}

void ApplyPan(Channel* c) {
  // The pan, already clamped to -1..1, is scaled to -10000..10000; a pan of 0.5 becomes 5000.
  if (c->buffer != nullptr) c->buffer->SetPan(TruncateToInt32(c->pan * 10000.0f));
}

int32_t StartChannel(Sample* sample, float volume, float pan, unsigned flags, Channel* from) {
  // Returns 0 when nothing starts: a null sample, a non-dynamic sample at its instance cap, or no
  // free channel whose buffer has the sample's channel count.
  if (sample == nullptr) return 0;
  MixerGuard guard(MixerLock());
  if (sample->type != SAMPLE_DYNAMIC && sample->instances >= kMaxInstances) {
    if (Mixer().verbosity >= 2)
      LogMessage("ZAXO blocked playing '%s' (%d instances already playing).\n",
                 sample->name != nullptr ? sample->name : "(null)", sample->instances);
    return 0;
  }
  Channel* c = AllocChannel(sample->channels);
  if (c == nullptr) return 0;
  const int32_t id = c->id;
  if (Mixer().verbosity >= 2)
    LogMessage("ZAXO playing '%s' in channel #%d (id %d)..\n", sample->name != nullptr ? sample->name : "(null)",
               ChannelIndex(c), id);
  c->readPos = 0;
  // A decoder left over from the channel's previous use is closed before a new stream can be
  // opened on it.
  if (c->decoder != nullptr) CloseChannelStream(c);
  c->sample = sample;
  c->volume = volume;
  c->frequency = 1.0f;
  c->pan = pan;
  c->loop = (flags & PLAY_LOOP) != 0 ? 1 : 0;
  c->paused = 0;
  // For a dynamic sample SampleLength is -1, so remaining is -1 there even without the loop flag.
  c->remaining = c->loop != 0 ? -1 : SampleLength(sample);
  int32_t played = 0;
  if (from != nullptr) {
    // Start where the other channel stands: its decoder's PCM position when it streams, else its readPos.
    played = from->played;
    const int64_t position = from->decoder != nullptr ? TellChannelStream(from) : from->readPos;
    if (sample->type == SAMPLE_STREAMED) {
      OpenChannelStream(c);
      SeekChannelStream(c, position);
    } else {
      c->readPos = from->readPos;
      // A dynamic channel keeps the position in syncPcm; FillDynamic reads it on its first fill to
      // seek the first segment.
      if (sample->type == SAMPLE_DYNAMIC) c->syncPcm = position;
    }
  } else if (sample->type == SAMPLE_STREAMED) {
    OpenChannelStream(c);
  }
  c->lastPlayCursor = 0;
  c->nextHalf = 0;
  c->started = false;
  c->played = played;
  RefillChannel(c);
  // The setters run after the buffer is filled so that master volume and the pan clamp are applied
  // to it, not just stored.
  SetVolumeOf(c, volume);
  SetPanOf(c, pan);
  if (c->buffer != nullptr) {
    c->buffer->SetCurrentPosition(0);
    c->buffer->Play(true);
    // The sample's own rate, not clamped: a rate the device refuses leaves the buffer's frequency as it was.
    c->buffer->SetFrequency(static_cast<uint32_t>(TruncateToInt32(static_cast<float>(sample->rate) * 1.0f)));
  }
  c->started = true;
  // These counts are undone one for one in FinishChannel, which plays the keep-alive buffer again
  // when playingCount drops to zero.
  sample->instances += 1;
  Mixer().playingCount += 1;
  if (Mixer().keepAliveBuffer != nullptr) Mixer().keepAliveBuffer->Stop();
  return id;
}

int ZAXO_PlaySample(Sample* sample, float volume, float pan, unsigned flags) {
  return StartChannel(sample, volume, pan, flags, nullptr);
}

// Returns only the bytes taken from the sample, not the silence. With 1000 bytes, readPos 900 and
// n 300, a non-looping channel copies 100, zeroes 200 and returns 100; a looping one wraps to 0
// and returns 300.
int32_t FillPcm(int32_t n, Channel* channel, uint8_t* destination) {
  const Sample* s = channel->sample;
  const int32_t size = (s != nullptr && s->data != nullptr && s->dataBytes > 0) ? s->dataBytes : 0;
  if (channel->readPos < 0) channel->readPos = 0;
  int32_t written = 0;
  int32_t copied = 0;
  while (written < n) {
    if (channel->readPos >= size) {
      // The size test stops an endless loop on a looping sample with no data: it fills silence
      // instead.
      if (channel->loop != 0 && size > 0) {
        channel->readPos = 0;
      } else {
        std::memset(destination + written, 0, static_cast<size_t>(n - written));
        break;
      }
    }
    const int32_t count = std::min(n - written, size - channel->readPos);
    std::memcpy(destination + written, s->data + channel->readPos, static_cast<size_t>(count));
    channel->readPos += count;
    written += count;
    copied += count;
  }
  return copied;
}

void ZAXO_SetFrequency(int id, float factor) {
  ForChannels(id, [factor](Channel* c) { SetFrequencyOf(c, factor); });
}

void ZAXO_SetVolume(int id, float volume) {
  ForChannels(id, [volume](Channel* c) { SetVolumeOf(c, volume); });
}

void ZAXO_SetPan(int id, float pan) {
  ForChannels(id, [pan](Channel* c) { SetPanOf(c, pan); });
}

void ZAXO_SetPaused(int id, int paused) {
  ForChannels(id, [paused](Channel* c) { SetPausedOf(c, paused); });
}

void ZAXO_SetLooping(int id, int loop) {
  MixerGuard guard(MixerLock());
  Channel* c = FindChannel(id);
  if (c == nullptr) return;
  const int32_t value = loop != 0 ? 1 : 0;
  if (value == c->loop) return;
  c->loop = value;
  if (value != 0) {
    c->remaining = -1;
    // A sound made to loop after its start has already had silence written behind its end: write the
    // sound again there, so that the loop has no gap.
    RefillLoopedTail(c);
    return;
  }
  const int32_t length = SampleLength(c->sample);
  // Turning looping off counts what is left of the current pass: length 1000 with 2500 bytes
  // played leaves 500. A dynamic sample (length -1) gets -1, since any count modulo -1 is 0.
  c->remaining = length != 0 ? length - (c->played % length) : -c->played;
}

void ZAXO_StopChannel(int id) {
  MixerGuard guard(MixerLock());
  if (id == -1) {
    for (int32_t i = 0; i < Mixer().channelCount && i < kMaxChannels; ++i)
      if (Channels()[i].id != 0) FinishChannel(&Channels()[i]);
    return;
  }
  // FinishChannel accepts null, so an unknown id stops nothing.
  FinishChannel(FindChannel(id));
}

void ZAXO_SetMasterVolume(float volume) {
  MixerGuard guard(MixerLock());
  // Every channel in use that has a buffer gets the new product at once, by the same rule
  // ApplyVolume uses.
  Mixer().masterVolume = Clamp(volume, 0.0f, 1.0f);
  for (int32_t i = 0; i < Mixer().channelCount && i < kMaxChannels; ++i) {
    Channel& c = Channels()[i];
    if (c.id == 0 || c.buffer == nullptr) continue;
    const float v = Clamp(Mixer().masterVolume * c.volume, 0.0f, 1.0f);
    c.buffer->SetVolume(VolumeToAttenuation(v));
  }
}

float ZAXO_GetMasterVolume() {
  MixerGuard guard(MixerLock());
  return Mixer().masterVolume;
}

// The getters read under the lock so that a value written by the feeding thread is never torn.
float ZAXO_GetFrequency(int id) {
  MixerGuard guard(MixerLock());
  const Channel* c = FindChannel(id);
  return c != nullptr ? c->frequency : 0.0f;
}

float ZAXO_GetVolume(int id) {
  MixerGuard guard(MixerLock());
  const Channel* c = FindChannel(id);
  return c != nullptr ? c->volume : 0.0f;
}

float ZAXO_GetPan(int id) {
  MixerGuard guard(MixerLock());
  const Channel* c = FindChannel(id);
  return c != nullptr ? c->pan : 0.0f;
}

int ZAXO_GetLooping(int id) {
  MixerGuard guard(MixerLock());
  const Channel* c = FindChannel(id);
  // -1 tells a missing channel apart from 0, a channel that does not loop.
  return c != nullptr ? c->loop : -1;
}

int ZAXO_GetPaused(int id) {
  MixerGuard guard(MixerLock());
  const Channel* c = FindChannel(id);
  return c != nullptr ? c->paused : -1;
}

Sample* ZAXO_GetChannelSample(int id) {
  MixerGuard guard(MixerLock());
  const Channel* c = FindChannel(id);
  return c != nullptr ? c->sample : nullptr;
}

int ZAXO_GetChannelState(int id) {
  MixerGuard guard(MixerLock());
  const Channel* c = FindChannel(id);
  if (c == nullptr) return 0;
  // 0 means no such channel, 2 paused, 1 playing.
  return c->paused != 0 ? 2 : 1;
}

}  // namespace kbz::zaxo
