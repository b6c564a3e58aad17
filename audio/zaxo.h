// The ZAXO mixer's entry: the audio interface table.
#pragma once

#include "kebzo/audio.h"
#include "platform/clock.h"
#include "platform/periodic.h"
#include "platform/sound_device.h"

namespace kbz {

// The platform pieces the mixer works with, handed to it before ZAXO_InitAudio: the clock it reads time on, the
// sound device it plays through (null: no device, ZAXO_InitAudio fails) and the periodic work that runs its
// feeding step (null: no feeding, as with ZAXO_InitAudio's noThread). Without a clock the mixer neither updates
// nor feeds.
void ZAXO_UsePlatform(platform::Clock* clock, platform::SoundDevice* device, platform::Periodic* periodic);

// Fills the audio interface (every entry, each call) and returns its address, the same every time.
AudioInterface* ZAXO_GetInterface();

}  // namespace kbz
