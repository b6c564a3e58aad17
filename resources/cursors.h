// The host's own cursor images (the cursor service itself is declared in resources.h).
#pragma once

#include "platform/cursors.h"

namespace kbz {

// The pointing hand selected by the name "FINGER_POINT": 32 x 32, hot spot (13, 9) at the fingertip.
const platform::CursorImage& HandCursorImage();

}  // namespace kbz
