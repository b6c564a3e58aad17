// Deterministic test and demo pictures: sprites with per-pixel or binary alpha, backgrounds, numbered frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kbz::tools {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width x height x 4, rows top first
};

struct Colour {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

// A soft disc: alpha falls from 255 at the centre to 0 at the rim (every value in between occurs); the colour
// runs from a on the left to b on the right. Outside the disc: transparent.
Picture SoftDisc(int width, int height, Colour a, Colour b);
// A diamond filled with a, outlined with b, with a square hole in the middle: alpha is only 0 or 255.
Picture HardDiamond(int width, int height, Colour a, Colour b);
// Opaque linear gradient from a to b, left to right (or top to bottom).
Picture Gradient(int width, int height, Colour a, Colour b, bool vertical);
// Squares of cell pixels alternating a and b, a in the top-left corner.
Picture Checker(int width, int height, Colour a, Colour b, int cell);
Picture Solid(int width, int height, Colour a);
// Frame index of count: a background colour per frame, the index in large digits, a progress bar.
Picture NumberedFrame(int width, int height, int index, int count);

// The animation description: "kbz anim", the frame count, one image name per line, each line ending in CR LF.
// Empty when a name cannot be read back (empty, over 510 characters, or holding a line break).
std::string EncodeAnimation(const std::vector<std::string>& frameNames);

}  // namespace kbz::tools
