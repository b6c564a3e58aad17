// The sound cache (placeholder until it lands): empty entries.
#include "resources/resource_cache.h"
#include "resources/resources.h"

namespace kbz {

namespace {
SoundEntry g_emptySound;
}  // namespace

SoundEntry* CacheSound(const char*) { return &g_emptySound; }
bool LoadSoundSample(SoundEntry*) { return false; }

}  // namespace kbz
