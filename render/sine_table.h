// The sine of every binary angle (65536 to the turn) in 16.16 fixed point, as data: transformed drawing takes its
// sines and cosines from here so that the pixels do not depend on a platform's maths library.
#pragma once

#include <cstdint>

namespace kbz {

// sin(2 pi i / 65536) x 65536, rounded to nearest (render/make_sine_table.py writes render/sine_table.cpp).
extern const int32_t kSineTable[65536];

inline int32_t SineOfBinaryAngle(uint32_t angle) { return kSineTable[angle & 0xFFFFu]; }
inline int32_t CosineOfBinaryAngle(uint32_t angle) { return kSineTable[(angle + 16384u) & 0xFFFFu]; }

}  // namespace kbz
