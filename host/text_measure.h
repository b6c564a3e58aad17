// Laid-out text for the extension interface: drawing it tinted and measuring it.
#pragma once

#include <cstdint>

#include "kebzo/ext.h"

namespace kbz {

// DrawTextEx: draws text laid out by flags and wrapWidth, tinted; returns its advance.
int32_t ExtDrawTextEx(Font* font, int32_t x, int32_t y, const char* text, int32_t flags, int32_t wrapWidth,
                      uint32_t tint);
// MeasureText: the advance DrawTextEx would give, and the layout's metrics (as far as the caller's struct
// reaches) in *metrics when not null.
int32_t ExtMeasureText(Font* font, const char* text, int32_t flags, int32_t wrapWidth, KbzTextMetrics* metrics);

}  // namespace kbz
