// Fixtures of the input tests: runs of the probe module with an input script, its log lines, a binary font
// of solid glyphs, and screenshots read back as pixels.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/run_host.h"

namespace kbz::test {

using Env = std::map<std::string, std::string>;

// A headless run of the probe module in dir with the script (one event per line) and the environment.
RunResult RunProbe(const TempDir& dir, const std::vector<std::string>& script, int frames, const Env& env,
                   const std::vector<std::string>& extraArgs = {});

// The lines of standard output that start with prefix, with the prefix removed.
std::vector<std::string> After(const RunResult& r, const std::string& prefix);

// A binary font file (version 1) whose printable characters 33 to 126 are solid opaque white squares of
// glyphSize pixels (advance glyphSize + 1); the space and every other code have no glyph (advance 1).
std::string SolidFontBytes(int32_t lineHeight, int32_t pixelSize, uint16_t glyphSize);

// A screenshot as 0xRRGGBB values, rows top first; empty when the file cannot be read.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};
Picture ReadPicture(const std::string& path);

}  // namespace kbz::test
