/* The sound cache's record, handed to the game module by CacheSound. */
#ifndef KEBZO_SOUND_H
#define KEBZO_SOUND_H

#include "audio.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SoundEntry {
  char* name;       /* heap copy of the file name it was cached under */
  int32_t length;   /* length in sample frames */
  int32_t rate;     /* sample rate in Hz */
  int32_t channels; /* channel count */
  int32_t spare;    /* always 0 */
  Sample* sample;   /* the mixer's record; null when the mixer was not running */
} SoundEntry;

#if KBZ_POINTERS_32
KBZ_STATIC_ASSERT(sizeof(SoundEntry) == 24, "SoundEntry is 24 bytes");
KBZ_STATIC_ASSERT(offsetof(SoundEntry, length) == 4, "SoundEntry.length");
KBZ_STATIC_ASSERT(offsetof(SoundEntry, rate) == 8, "SoundEntry.rate");
KBZ_STATIC_ASSERT(offsetof(SoundEntry, channels) == 12, "SoundEntry.channels");
KBZ_STATIC_ASSERT(offsetof(SoundEntry, spare) == 16, "SoundEntry.spare");
KBZ_STATIC_ASSERT(offsetof(SoundEntry, sample) == 20, "SoundEntry.sample");
#endif

#ifdef __cplusplus
}
#endif

#endif
