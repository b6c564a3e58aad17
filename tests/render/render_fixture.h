// Shared pieces of the renderer tests: bitmaps that own their pixels, a fixture that resets the drawing state,
// and the vector levels this processor runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cpu_features.h"
#include "render/blitters.h"
#include "render/draw_state.h"
#include "render/render.h"

namespace kbz::test {

// A Bitmap with its own pixel block.
struct Image {
  std::vector<uint32_t> pixels;
  Bitmap bitmap{};

  Image(int32_t width, int32_t height, uint32_t fill = 0, bool hasAlpha = false, bool alphaIsBinary = false)
      : pixels(static_cast<size_t>(width > 0 ? width : 0) * static_cast<size_t>(height > 0 ? height : 0), fill) {
    bitmap.width = width;
    bitmap.height = height;
    bitmap.hasAlpha = hasAlpha ? 1 : 0;
    bitmap.alphaIsBinary = alphaIsBinary ? 1 : 0;
    bitmap.pixels = pixels.empty() ? nullptr : pixels.data();
  }
  Image(const Image& other) : pixels(other.pixels), bitmap(other.bitmap) {
    bitmap.pixels = pixels.empty() ? nullptr : pixels.data();
  }
  Image& operator=(const Image&) = delete;

  uint32_t& at(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * bitmap.width + x]; }
  uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * bitmap.width + x]; }
  Bitmap* get() { return &bitmap; }
};

using platform::CpuLevel;
using platform::CpuLevelName;

// The levels the blitters have loops for and this processor runs, lowest first.
inline std::vector<CpuLevel> SupportedLevels() {
  std::vector<CpuLevel> levels;
  for (CpuLevel level : platform::kCpuLevels) {
    if (BlitLevelSupported(level)) levels.push_back(level);
  }
  return levels;
}

// Runs the blitters at this level until the fixture ends; false when they did not pick it.
inline bool ForceBlitLevel(CpuLevel level) {
  platform::ForceCpuLevelForTesting(level);
  return CurrentBlitLevel() == level;
}

// Every test starts from the initial drawing state with the full blitter set and the vector level chosen from
// the processor (and KEBZO_CPU).
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDrawStateForTesting();
    InstallBlittersFor(kFeaturePackedInteger);
    platform::ReleaseCpuLevelForTesting();
  }
  void TearDown() override {
    ResetDrawStateForTesting();
    InstallBlitters();
    platform::ReleaseCpuLevelForTesting();
  }
};

inline std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

}  // namespace kbz::test
