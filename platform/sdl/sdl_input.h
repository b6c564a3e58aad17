// The pieces of the SDL2 input translation that stand on their own: the key table and the conversions of
// text and mouse positions.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace kbz::platform {

// The Windows virtual-key code of a physical key, by its position on a US keyboard; 0 for keys without one.
// The key left of 1 (the developer console's key) reports 220 and the US backslash key 192, so that each
// physical key keeps a code of its own.
uint8_t VirtualKeyFromScancode(SDL_Scancode scancode);

// The character codes of UTF-8 text as 8-bit (Latin-1) codes; characters above 255 and malformed sequences
// are dropped.
std::vector<uint8_t> Latin1FromUtf8(const char* text);

// A position in window coordinates (SDL's, which are points on high-DPI screens) in client pixels:
// value x pixelSize / windowSize, rounded down. windowSize 0 leaves the value unchanged.
int32_t ClientPixels(int32_t value, int32_t windowSize, int32_t pixelSize);

// A wheel movement in notches (SDL's precise value) in 1/120 of a notch, rounded to nearest and kept within
// -32768..32767 (what a wheel message carries).
int32_t WheelUnits(float notches);

}  // namespace kbz::platform
