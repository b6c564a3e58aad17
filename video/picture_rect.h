// Where the frame lands in a client area of another size: stretched over all of it, aspect-correct with
// black bars, or at the largest whole multiple of its size, centred. Presentation and the mouse use the
// same rectangle.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace kbz {

enum class ScaleMode { Stretch, Aspect, Integer };

// The picture's rectangle inside area for a frame of width x height. Stretch gives the area itself; Aspect
// the largest rectangle of the frame's proportions (sizes rounded down), centred; Integer the frame at the
// largest whole multiple that fits, centred, or as Aspect when not even one fits. An empty area or frame
// gives the area.
platform::ScreenRect FitPicture(const platform::ScreenRect& area, int32_t width, int32_t height, ScaleMode mode);

}  // namespace kbz
