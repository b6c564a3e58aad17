// A headless backend with the mixer's messages captured, for the mixer's unit tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/zaxo_internal.h"
#include "platform/backend.h"
#include "platform/headless/sound_headless.h"

namespace kbz::test {

class MixerTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the headless backend (call again to change the options); the mixer's state is reset as in a
  // fresh process.
  void StartBackend(const platform::BackendOptions& options);
  // Lets virtual time pass on the test's thread: the feeding thread runs its passes, the device mixes.
  void Advance(uint32_t ms);
  platform::HeadlessSoundDevice* Device();

  // Messages the mixer logged since the last call.
  std::vector<std::string> TakeLines();
  // Everything logged since the last TakeLines, as one text.
  std::string TakeText();

  // A named PCM sample whose data the mixer owns (freed by its shutdown).
  Sample* PcmSample(const char* name, const std::vector<int16_t>& samples, int32_t channels, int32_t rate);

  std::unique_ptr<platform::Backend> backend_;
};

// Samples of one side of interleaved stereo.
std::vector<int16_t> Side(const std::vector<int16_t>& stereo, int side);

}  // namespace kbz::test
