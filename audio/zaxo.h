// The ZAXO mixer's entry: the audio interface table.
#pragma once

#include "kebzo/audio.h"

namespace kbz {

// Fills the audio interface (every entry, each call) and returns its address, the same every time.
AudioInterface* ZAXO_GetInterface();

}  // namespace kbz
