// Streaming and dynamic music: each channel's Ogg Vorbis decoder over its sample's bytes in memory, the fill
// routines of streamed and dynamic samples, and the switches between pieces of dynamic music.
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstring>

#include "audio/zaxo_internal.h"

namespace kbz::zaxo {

namespace {

Channel* Source(void* datasource) { return static_cast<Channel*>(datasource); }

int32_t SourceBytes(const Channel* c) {
  const Sample* s = c->sample;
  return (s != nullptr && s->data != nullptr && s->dataBytes > 0) ? s->dataBytes : 0;
}

size_t MemRead(void* destination, size_t size, size_t count, void* datasource) {
  Channel* c = Source(datasource);
  const int32_t bytes = SourceBytes(c);
  if (c->readPos < 0 || c->readPos >= bytes) return 0;
  size_t n = size * count;
  const size_t left = static_cast<size_t>(bytes - c->readPos);
  if (n > left) n = left;
  std::memcpy(destination, c->sample->data + c->readPos, n);
  c->readPos += static_cast<int32_t>(n);
  return n;
}

// Positions outside the data are refused (the decoder then treats the stream as unseekable there) so that a
// read never starts outside it.
int MemSeek(void* datasource, ogg_int64_t offset, int origin) {
  Channel* c = Source(datasource);
  int64_t position = 0;
  switch (origin) {
    case SEEK_SET:
      position = offset;
      break;
    case SEEK_CUR:
      position = static_cast<int64_t>(c->readPos) + offset;
      break;
    case SEEK_END:
      position = static_cast<int64_t>(SourceBytes(c)) + offset;
      break;
    default:
      return -1;
  }
  if (position < 0 || position > SourceBytes(c)) return -1;
  c->readPos = static_cast<int32_t>(position);
  return 0;
}

int MemClose(void*) { return 0; }

long MemTell(void* datasource) { return Source(datasource)->readPos; }

int32_t SegmentCount(const Sample* dynamic) {
  if (dynamic == nullptr || dynamic->segmentCount <= 0) return 0;
  return dynamic->segmentCount > SAMPLE_MAX_SEGMENTS ? SAMPLE_MAX_SEGMENTS : dynamic->segmentCount;
}

int32_t StreamChannels(Channel* c) {
  const vorbis_info* info = c->decoder != nullptr ? ov_info(c->decoder, -1) : nullptr;
  return info != nullptr && info->channels > 0 ? info->channels : 1;
}

// Gives up on a stream whose decoder reported a broken link or an invalid state: it is never read again.
void DropStream(Channel* c) { CloseChannelStream(c); }

}  // namespace

bool OpenChannelStream(Channel* channel) {
  MixerGuard guard(MixerLock());
  if (channel->decoder != nullptr) CloseChannelStream(channel);
  channel->readPos = 0;
  OggVorbis_File* decoder = &StreamDecoders()[ChannelIndex(channel)];
  const ov_callbacks callbacks = {MemRead, MemSeek, MemClose, MemTell};
  if (ov_open_callbacks(channel, decoder, nullptr, 0, callbacks) < 0) {
    LogMessage("cb: Input does not appear to be an Ogg bitstream.\n");
    return false;
  }
  channel->decoder = decoder;
  return true;
}

void CloseChannelStream(Channel* channel) {
  MixerGuard guard(MixerLock());
  if (channel->decoder == nullptr) return;
  ov_clear(channel->decoder);
  channel->decoder = nullptr;
}

bool SeekChannelStream(Channel* channel, int64_t pcmByte) {
  MixerGuard guard(MixerLock());
  if (channel->decoder == nullptr || pcmByte < 0) return false;
  const int64_t frame = pcmByte / (2 * StreamChannels(channel));
  return ov_pcm_seek(channel->decoder, frame) == 0;
}

int64_t TellChannelStream(Channel* channel) {
  MixerGuard guard(MixerLock());
  if (channel->decoder == nullptr) return -1;
  const int64_t frame = ov_pcm_tell(channel->decoder);
  // The position comes from the file's granule positions, which may lie near the largest 64-bit value.
  const int64_t bytesPerFrame = 2 * static_cast<int64_t>(StreamChannels(channel));
  return frame < 0 || frame > INT64_MAX / bytesPerFrame ? -1 : frame * bytesPerFrame;
}

int32_t FillStream(int32_t n, Channel* channel, uint8_t* destination) {
  int32_t written = 0;
  int errors = 0;
  bool rewound = false;  // looped back with nothing decoded since: a second end means an empty stream
  while (written < n) {
    if (channel->decoder == nullptr) break;
    int bitstream = 0;
    const long r =
        ov_read(channel->decoder, reinterpret_cast<char*>(destination + written), n - written, 0, 2, 1, &bitstream);
    if (r == 0) {
      if (channel->loop == 0 || rewound || ov_pcm_seek(channel->decoder, 0) != 0) break;
      rewound = true;
      continue;
    }
    if (r < 0) {
      if (r != OV_HOLE) {
        DropStream(channel);
        break;
      }
      if (++errors >= kMaxDecodeErrors) break;
      continue;
    }
    written += static_cast<int32_t>(r);
    errors = 0;
    rewound = false;
  }
  if (written < n) std::memset(destination + written, 0, static_cast<size_t>(n - written));
  return written;
}

Sample* CurrentSegment(Channel* channel) {
  if (channel->segment == nullptr) {
    const Sample* dynamic = channel->sample;
    const int32_t index = channel->segmentIndex;
    if (dynamic != nullptr && index >= 0 && index < SAMPLE_MAX_SEGMENTS) channel->segment = dynamic->segments[index];
  }
  return channel->segment;
}

Sample* NextSegment(Channel* channel) {
  const Sample* dynamic = channel->sample;
  const int32_t count = SegmentCount(dynamic);
  channel->segmentIndex = count > 0 ? (channel->segmentIndex + 1) % count : 0;
  if (channel->segmentIndex < 0) channel->segmentIndex = 0;
  Sample* entry = count > 0 ? dynamic->segments[channel->segmentIndex] : nullptr;
  if (entry != nullptr) {
    channel->segment = entry;
    return entry;
  }
  LogMessage("ZAXO tried to replace current dynamic sample with NULL!\n");
  return channel->segment;
}

int32_t FillDynamic(int32_t n, Channel* channel, uint8_t* destination) {
  Sample* dynamic = channel->sample;
  const bool first = channel->segment == nullptr;
  Sample* seg = CurrentSegment(channel);
  // For the length of the fill the channel plays the segment, without looping, so that its end shows.
  channel->sample = seg;
  channel->loop = 0;
  if (first && seg != nullptr) {
    const int64_t sync = channel->syncPcm;
    channel->syncPcm = -1;
    if (seg->type == SAMPLE_STREAMED) {
      OpenChannelStream(channel);
      if (sync > 0) SeekChannelStream(channel, sync);  // a switch that keeps the position
    } else if (sync >= 0) {
      channel->readPos = sync > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sync);
    }
  }
  int32_t written = 0;
  bool early = false;
  bool movedEmpty = false;  // the last move came from a segment that had nothing left
  while (written < n) {
    int32_t got = 0;
    bool moved = false;
    if (seg != nullptr && seg->type == SAMPLE_PCM) {
      got = FillPcm(n - written, channel, destination + written);
      if (got < n - written) {
        channel->readPos = 0;
        channel->sample = dynamic;
        seg = NextSegment(channel);
        channel->sample = seg;
        LogMessage("Next segment: '%s'\n", seg != nullptr && seg->name != nullptr ? seg->name : "(null)");
        if (seg != nullptr && seg->type == SAMPLE_STREAMED) OpenChannelStream(channel);
        moved = true;
      }
    } else if (seg != nullptr && seg->type == SAMPLE_STREAMED) {
      got = FillStream(n - written, channel, destination + written);
      if (got < n - written) {
        CloseChannelStream(channel);
        channel->readPos = 0;
        channel->sample = dynamic;
        seg = NextSegment(channel);
        channel->sample = seg;
        if (seg != nullptr && seg->type == SAMPLE_STREAMED) OpenChannelStream(channel);
        moved = true;
      }
    } else {
      LogMessage("Strange format!\n");
      LogMessage("nothing read!\n");
      early = true;
      break;
    }
    written += got;
    if (got == 0) {
      // A segment that ended exactly at the end of the previous chunk has nothing left: go on with the next
      // one in this chunk. Only when that one yields nothing too is the rest of the chunk silence.
      if (moved && !movedEmpty) {
        movedEmpty = true;
        continue;
      }
      LogMessage("nothing read!\n");
      early = true;
      break;
    }
    movedEmpty = false;
  }
  if (early && written < n) std::memset(destination + written, 0, static_cast<size_t>(n - written));
  channel->loop = 1;
  channel->sample = dynamic;
  return written;
}

int32_t PlaySampleFrom(Sample* sample, float volume, float pan, unsigned flags, Channel* from) {
  return StartChannel(sample, volume, pan, flags, from);
}

void ZAXO_DynSwitchSample(int id, Sample* sample, int startSegment, int transition) {
  MixerGuard guard(MixerLock());
  if (id != Mixer().lastSwitchId) {
    LogMessage("ZAXO CHANNEL changed %d -> %d !\n", Mixer().lastSwitchId, id);
    LogMessage("new SAMPLE %llX start seg %d trans %d !\n",
               static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(sample)), startSegment, transition);
    if (sample != nullptr) LogMessage("dynSAMPLE %s\n", sample->name != nullptr ? sample->name : "(null)");
    Mixer().lastSwitchId = id;
  }
  Channel* c = FindChannel(id);
  if (sample == nullptr && Mixer().verbosity >= 1) LogMessage("ZAXO_DynSwitchSample: no dynamic sample defined!\n");
  if (c != nullptr && c->sample == nullptr) {
    c->sample = sample;
    if (Mixer().verbosity >= 1)
      LogMessage("ZAXO set new dynamic segment sample: where did the last one disappear (chan %d)?\n", id);
  }
  if (c == nullptr || c->sample == nullptr || c->sample->type != SAMPLE_DYNAMIC || sample == nullptr ||
      sample->segmentCount == 0)
    return;

  if ((transition & TRANS_CUT) != 0) {
    const int32_t fresh = ZAXO_PlaySample(sample, c->volume, c->pan, 0);
    if (fresh == 0) return;
    Channel* n = FindChannel(fresh);
    n->volume = c->volume;
    ZAXO_StopChannel(id);
    n->id = id;
    return;
  }
  const bool slow = (transition & TRANS_SLOW_FADE) != 0;
  if (slow || (transition & TRANS_FADE) != 0) {
    const int32_t fresh = (!slow && (transition & TRANS_SYNC) != 0) ? PlaySampleFrom(sample, c->volume, c->pan, 0, c)
                                                                    : ZAXO_PlaySample(sample, c->volume, c->pan, 0);
    if (fresh == 0) return;
    Channel* n = FindChannel(fresh);
    n->fadeLevel = 0.001f;
    n->fadeRate = slow ? 0.2f : 1.0f;
    n->volume = c->volume;
    if (n->buffer != nullptr) n->buffer->SetVolume(platform::kSoundVolumeMin);  // silent until the next pass
    c->fadeLevel = 2.3f;
    c->fadeRate = slow ? -0.2f : -1.0f;
    c->id = fresh;
    n->id = id;
    return;
  }
  // Queued: the current segment plays to its end, then the new list goes on from its second entry.
  c->sample = sample;
  c->segmentIndex = 0;
}

}  // namespace kbz::zaxo
