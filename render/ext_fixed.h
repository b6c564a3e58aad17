// The integer pieces of transformed drawing that tests check on their own.
#pragma once

#include <cstdint>

namespace kbz {

// round_half_even(angle16 / 360) mod 65536, where angle16 is the angle (degrees, finite) in 16.16 rounded to
// nearest with halves to even: the angle in 65536ths of a turn.
uint32_t BinaryAngle(float degrees);

}  // namespace kbz
