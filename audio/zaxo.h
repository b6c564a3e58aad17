// The ZAXO mixer's entry: the audio interface table.
#pragma once

#include "kebzo/audio.h"
#include "platform/clock.h"
#include "platform/sound_device.h"

namespace kbz {

// The platform pieces the mixer works with, handed to it before ZAXO_InitAudio: the clock its feeding thread
// runs on and the sound device it plays through (null: no device, ZAXO_InitAudio fails). Without a clock
// the mixer neither updates nor waits for a feeding thread.
void ZAXO_UsePlatform(platform::Clock* clock, platform::SoundDevice* device);

// Fills the audio interface (every entry, each call) and returns its address, the same every time.
AudioInterface* ZAXO_GetInterface();

}  // namespace kbz
