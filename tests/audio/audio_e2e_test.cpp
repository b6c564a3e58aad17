// The real kebzo, headless, with a test module: sounds cached and played through the services appear sample by
// sample in the --audio-out capture; the mixer off, the library query, and repeatable captures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio_files.h"
#include "support/run_host.h"

namespace kbz::test {
namespace {

// The format fields and 16-bit samples read back from the --audio-out WAV file; a file that fails
// the header checks leaves every field zero and no samples.
struct Capture {
  int32_t rate = 0;
  int32_t channels = 0;
  int32_t bits = 0;
  std::vector<int16_t> samples;
};

// Copies four bytes at the offset into a uint32_t in host byte order; memcpy avoids an unaligned
// read from the string's bytes.
uint32_t U32(const std::string& s, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

// Assumes the canonical 44-byte header: channels at offset 22, rate at 24, bits at 34, the data
// size at 40 and the samples from 44, with the 16-bit fields taken as the low half of a 32-bit
// read.
Capture ReadCapture(const std::string& wav) {
  Capture c;
  if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 8, "WAVEfmt ") != 0) return c;
  c.channels = static_cast<int32_t>(U32(wav, 22) & 0xFFFF);
  c.rate = static_cast<int32_t>(U32(wav, 24));
  c.bits = static_cast<int32_t>(U32(wav, 34) & 0xFFFF);
  const uint32_t bytes = U32(wav, 40);
  // The size check has passed, so the subtraction cannot wrap; a data size larger than the bytes
  // present keeps the format fields but reads no samples.
  if (bytes > wav.size() - 44) return c;
  c.samples.resize(bytes / 2);
  if (bytes > 0) std::memcpy(c.samples.data(), wav.data() + 44, bytes);
  return c;
}

// Each test gets a temporary directory with the image decoder and tone.wav, mono 44100 Hz 16-bit
// by the WavHeader defaults.
class AudioE2e : public testing::Test {
 protected:
  void SetUp() override {
    dir_.AddImageDecoder();
    WavHeader header;
    WriteWav(dir_.File("tone.wav"), header, tone_);
  }
  // The module reads KBZ_AUDIO_CASE to choose what to do; extra arguments go after the fixed ones,
  // and out.wav is rewritten in the test directory on each run.
  RunResult Run(const std::string& which, std::vector<std::string> extra = {}, int frames = 60) {
    std::vector<std::string> args{
        "--headless",  "--module", TestModulePath("audio_module"), "--frames", std::to_string(frames),
        "--audio-out", "out.wav"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunKebzo(args, dir_.path(), {{"KBZ_AUDIO_CASE", which}});
  }
  bool Has(const RunResult& r, const std::string& text) { return r.out.find(text) != std::string::npos; }

  TempDir dir_;
  // 10000 frames at 44100 Hz last 0.2268 s, which the logs print as 0.23.
  std::vector<int16_t> tone_ = NoiseSamples(10000, 77);
};

TEST_F(AudioE2e, CachedSoundPlaysBitExactlyAndEnds) {
  const RunResult r = Run("tone");
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // The caching line is split: CacheSound prints its prefix, the mixer logs its own load line,
  // then CacheSound ends with the rate and 10000 / 44100 = 0.23 secs.
  EXPECT_TRUE(
      Has(r, "..caching sound 'tone.wav' ZAXO sample <- 'tone.wav' 44100/16/1 WAV (0.23s) ok\n(44100Hz 0.23 secs)\n"))
      << r.out;
  EXPECT_TRUE(Has(r, "audio: entry 44100 Hz, 1 channels, 10000 frames, sample set\n")) << r.out;
  EXPECT_FALSE(Has(r, "second cache differs"));
  EXPECT_TRUE(Has(r, "audio: started 2 active 1\n")) << r.out;
  EXPECT_TRUE(Has(r, "audio: frame 30 active 0\n")) << r.out;
  const Capture c = ReadCapture(dir_.Read("out.wav"));
  ASSERT_EQ(c.rate, 44100);
  // The output is stereo although the tone is mono, so each tone sample must appear on both sides
  // of its frame.
  ASSERT_EQ(c.channels, 2);
  ASSERT_EQ(c.bits, 16);
  size_t first = 0;
  while (first < c.samples.size() && c.samples[first] == 0) ++first;
  // Clearing the low bit moves the first non-zero sample back to the start of its stereo frame.
  first &= ~size_t{1};
  // Started in the second frame's update, 32 ms after the output began.
  EXPECT_EQ(first / 2, 32u * 44100 / 1000);
  // Requires the whole tone plus 1000 frames (2000 samples) of output after it, so the silence
  // check below covers something.
  ASSERT_GE(c.samples.size(), first + 2 * tone_.size() + 2000);
  for (size_t n = 0; n < tone_.size(); ++n) {
    ASSERT_EQ(c.samples[first + 2 * n], tone_[n]) << "frame " << n;
    ASSERT_EQ(c.samples[first + 2 * n + 1], tone_[n]) << "frame " << n;
  }
  // Everything after the tone is silence: the sound ended instead of repeating.
  for (size_t i = first + 2 * tone_.size(); i < c.samples.size(); ++i) ASSERT_EQ(c.samples[i], 0) << i;
  // The same run again gives the same bytes.
  const std::string capture = dir_.Read("out.wav");
  // The second run overwrites out.wav; identical bytes and log show the capture does not depend on
  // wall time.
  const RunResult again = Run("tone");
  EXPECT_EQ(dir_.Read("out.wav"), capture);
  EXPECT_EQ(again.out, r.out);
}

TEST_F(AudioE2e, LoopingSoundPlaysUntilStopped) {
  const RunResult r = Run("loop", {}, 120);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r, "audio: frame 30 active 1\n")) << r.out;
  EXPECT_TRUE(Has(r, "audio: stopped, active 0\n")) << r.out;
  const Capture c = ReadCapture(dir_.Read("out.wav"));
  // The stop lands 100 frames of 16 ms in: 1600 ms, or 70560 output frames.
  const size_t start = 32 * 44100 / 1000;
  const size_t stop = 100 * 16 * 44100 / 1000;  // the stop in frame 100
  ASSERT_GE(c.samples.size(), 2 * stop + 4000);
  // Started once, then made to loop at once: the tone repeats without a gap until the stop, also across the
  // silence that the start had written behind its first pass.
  for (size_t n = 0; start + n < stop; ++n) ASSERT_EQ(c.samples[2 * (start + n)], tone_[n % tone_.size()]) << n;
  for (size_t i = 2 * stop; i < c.samples.size(); ++i) ASSERT_EQ(c.samples[i], 0) << i;
}

// With the sound device failing, the run still exits cleanly, the cache logs a failed load with an
// empty entry, playing returns -1 and the capture holds a stereo header with no samples.
TEST_F(AudioE2e, WithoutASoundDeviceTheGameRunsSilent) {
  const RunResult r = Run("tone", {"--fault", "no-sound"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r, "ZAXO DirectSound error: 'DirectSoundCreate: No audio device found'\n")) << r.out;
  EXPECT_TRUE(Has(r, "-Sound Init Error: audio not enabled.\n")) << r.out;
  EXPECT_TRUE(Has(r, "..caching sound 'tone.wav' failed, bad or unfound file.\n")) << r.out;
  EXPECT_TRUE(Has(r, "audio: entry 0 Hz, 0 channels, 0 frames, sample null\n")) << r.out;
  EXPECT_TRUE(Has(r, "audio: started -1 active 0\n")) << r.out;
  // The shutdown message must not appear twice in a row.
  EXPECT_FALSE(Has(r, "ZAXO_ShutdownAudio ()\nZAXO_ShutdownAudio"));
  const Capture c = ReadCapture(dir_.Read("out.wav"));
  EXPECT_EQ(c.channels, 2);
  EXPECT_TRUE(c.samples.empty());
}

TEST_F(AudioE2e, QueryLibraryAnswersOnlyTheExactKey) {
  const RunResult r = Run("query");
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r, "audio: query found version 1\n")) << r.out;
  EXPECT_TRUE(Has(r, "audio: lower null\n"));
  EXPECT_TRUE(Has(r, "audio: blank null\n"));
  EXPECT_TRUE(Has(r, "audio: start null -1\n"));
}

}  // namespace
}  // namespace kbz::test
