// The ZAXO mixer's entry: the audio interface table, and the link of the mixer's state.
#pragma once

#include "kebzo/audio.h"
#include "platform/clock.h"
#include "platform/periodic.h"
#include "platform/sound_device.h"

namespace kbz {

namespace zaxo {
struct AudioState;  // zaxo_internal.h
}  // namespace zaxo

// The platform pieces the mixer works with (ZAXO_UsePlatform).
struct AudioPlatform {
  platform::Clock* clock = nullptr;
  platform::SoundDevice* device = nullptr;
  platform::Periodic* periodic = nullptr;
};

// Makes state the one every mixer operation and the feeding step use, with the platform pieces (as
// ZAXO_UsePlatform). UnlinkAudio, once the mixer is shut down, clears the pieces and the link.
void LinkAudio(zaxo::AudioState& state, const AudioPlatform& platform);
void UnlinkAudio();

// The platform pieces the mixer works with, handed to it before ZAXO_InitAudio: the clock it reads time on, the
// sound device it plays through (null: no device, ZAXO_InitAudio fails) and the periodic work that runs its
// feeding step (null: no feeding, as with ZAXO_InitAudio's noThread). Without a clock the mixer neither updates
// nor feeds.
void ZAXO_UsePlatform(platform::Clock* clock, platform::SoundDevice* device, platform::Periodic* periodic);

// Fills the audio interface (every entry, each call) and returns its address, the same every time.
AudioInterface* ZAXO_GetInterface();

}  // namespace kbz
