// The key state and input value arrays the game module polls, and the four services that read and write
// them. Indices outside 0 to 1023 are ignored (reads give 0).
#pragma once

#include <cstdint>

#include "kebzo/keys.h"

namespace kbz {

inline constexpr int kInputSlots = KEY_COUNT;

// The arrays, kept in the host context.
struct InputState {
  int32_t keyState[kInputSlots] = {};
  float inputValue[kInputSlots] = {};
};

// Zeroes the current host context's arrays.
void ClearInput();

int32_t GetKey(int32_t index);
float GetValue(int32_t index);
void SetKey(int32_t index, int32_t value);
void SetValue(int32_t index, float value);

}  // namespace kbz
