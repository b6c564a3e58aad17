// The sound cache: sounds loaded once by name through the mixer (via the sound-load hook) and kept as
// SoundEntries until shutdown.
#include "base/log.h"
#include "kebzo/audio.h"
#include "resources/resource_cache.h"
#include "resources/resources.h"
#include "resources/resources_state.h"

namespace kbz {

namespace {

const char* Shown(const char* name) { return name != nullptr ? name : "(null)"; }

// Sample frames of a loaded sample, counted in the file's own sample width.
int32_t LengthInFrames(const Sample* sample) {
  if (sample == nullptr || sample->channels <= 0) return 0;
  int64_t bytes = 0;
  if (sample->type == SAMPLE_PCM)
    bytes = sample->dataBytes;
  else if (sample->type == SAMPLE_STREAMED)
    bytes = sample->pcmBytes;
  const int64_t width = sample->bits >= 8 ? sample->bits / 8 : 2;
  return bytes > 0 ? static_cast<int32_t>(bytes / (width * sample->channels)) : 0;
}

}  // namespace

SoundEntry* CacheSound(const char* path) {
  if (SoundEntry* found = FindRecord(Cache().sounds, Cache().soundCount, path)) return found;
  SoundEntry* entry = TakeSlot(Cache().sounds, &Cache().soundCount, kMaxSounds);
  if (entry == nullptr) {
    // The table is full: one line, and a shared empty entry that plays nothing.
    LogPrintf("WARN: sound cache full, '%s' not cached\n", Shown(path));
    static SoundEntry empty;
    empty = SoundEntry{};
    return &empty;
  }
  *entry = SoundEntry{};
  entry->name = CopyName(path);
  LogPrintf("..caching sound '%s' ", Shown(path));
  const SoundLoadHook load = CurrentResources().soundLoadHook;
  if (load != nullptr && load(entry)) {
    const double seconds = entry->rate > 0 ? static_cast<double>(entry->length) / entry->rate : 0.0;
    LogPrintf("(%dHz %.2f secs)\n", entry->rate, seconds);
  } else {
    LogPrintf("failed, bad or unfound file.\n");
  }
  return entry;
}

void SetSoundMixer(AudioInterface* mixer) { CurrentResources().soundMixer = mixer; }

bool LoadSoundSample(SoundEntry* entry) {
  AudioInterface* mixer = CurrentResources().soundMixer;
  if (entry == nullptr || mixer == nullptr) return false;
  Sample* sample = mixer->ZAXO_LoadSample(entry->name, LOAD_DECODE);
  entry->sample = sample;
  if (sample == nullptr) return false;
  entry->rate = sample->rate;
  entry->channels = sample->channels;
  entry->length = LengthInFrames(sample);
  return true;
}

}  // namespace kbz
