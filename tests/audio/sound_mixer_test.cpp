// The software sound device: pass-through, decibel gains and pan, resampling, cursors, the parameter checks,
// and the vector path against the scalar path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/common/software_sound_device.h"
#include "platform/common/sound_mix.h"
#include "platform/cpu_features.h"

namespace kbz::platform {
namespace {

// A device whose output is driven by the test.
class TestDevice : public SoftwareSoundDevice {
 public:
  // Close runs in this destructor rather than being left to the base, so any virtual call it makes
  // still reaches this class's overrides instead of the base versions.
  ~TestDevice() override { Close(); }
  using SoftwareSoundDevice::SetWriteLead;

 protected:
  // No real output exists: opening and starting report success and stopping does nothing, so
  // samples are produced only when a test calls Render itself.
  Result OpenOutputDevice() override { return Ok; }
  Result StartOutput(int32_t) override { return Ok; }
  void StopOutput() override {}
};

struct Levels {
  SoundMixLevel level;
  const char* name;
};

// Runs the device's mixer at one kernel level for the guard's lifetime.
class LevelGuard {
 public:
  // Any level other than Avx2 maps to the scalar CPU level, so the mixer chooses its kernel from
  // the forced CPU level for as long as the guard lives.
  explicit LevelGuard(SoundMixLevel level) {
    ForceCpuLevelForTesting(level == SoundMixLevel::Avx2 ? CpuLevel::Avx2 : CpuLevel::Scalar);
  }
  // Lifts the forced level so that later tests see the processor's real features again.
  ~LevelGuard() { ReleaseCpuLevelForTesting(); }
};

// Scalar is always tested, and Avx2 only where the processor has it, so each level loop runs once
// or twice.
std::vector<SoundMixLevel> AvailableLevels() {
  std::vector<SoundMixLevel> levels{SoundMixLevel::Scalar};
  if (SoundMixLevelAvailable(SoundMixLevel::Avx2)) levels.push_back(SoundMixLevel::Avx2);
  return levels;
}

// The steps must come in this order: SetOutputFormat before SetCooperativeLevel fails with
// PriorityNeeded. ASSERT inside a void helper returns only from the helper, not from the calling
// test.
void OpenAt(TestDevice& device, int32_t rate) {
  ASSERT_EQ(device.Open(), Ok);
  ASSERT_EQ(device.SetCooperativeLevel(), Ok);
  ASSERT_EQ(device.SetOutputFormat(rate), Ok);
}

// A buffer holding the samples (interleaved when stereo), playing from its start.
SoundBuffer* MakeBuffer(TestDevice& device, const std::vector<int16_t>& samples, int32_t channels, int32_t rate,
                        bool play = true, bool looping = true) {
  // The byte size is two per sample because every sample is 16-bit; a stereo buffer of n frames
  // therefore holds 4n bytes.
  SoundBufferFormat format;
  format.channels = channels;
  format.rate = rate;
  format.bytes = static_cast<uint32_t>(samples.size() * 2);
  SoundBuffer* buffer = nullptr;
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a pointer;
  // a failed create returns null to the caller instead.
  EXPECT_EQ(device.CreateBuffer(format, &buffer), Ok);
  if (buffer == nullptr) return nullptr;
  uint8_t* data = nullptr;
  uint32_t bytes = 0;
  // Lock hands back the whole buffer, and the check that bytes equals the format's size is what
  // lets the memcpy below fill it exactly.
  EXPECT_EQ(buffer->Lock(&data, &bytes), Ok);
  EXPECT_EQ(bytes, format.bytes);
  std::memcpy(data, samples.data(), bytes);
  EXPECT_EQ(buffer->Unlock(data, bytes), Ok);
  if (play) {
    EXPECT_EQ(buffer->Play(looping), Ok);
  }
  return buffer;
}

// The device always mixes to interleaved stereo, so the output holds two samples per frame
// whatever the buffers' channel counts.
std::vector<int16_t> Render(TestDevice& device, uint32_t frames) {
  std::vector<int16_t> out(2 * static_cast<size_t>(frames));
  device.Render(out.data(), frames);
  return out;
}

// A fixed seed makes the noise repeatable. The first two samples are forced to the extremes so
// that every run covers full scale; count must be at least 2.
std::vector<int16_t> Noise(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> value(-32768, 32767);
  std::vector<int16_t> samples(count);
  for (auto& s : samples) s = static_cast<int16_t>(value(random));
  samples[0] = -32768;
  samples[1] = 32767;
  return samples;
}

TEST(SoundMixer, PassesSamplesThroughAtFullLevelCentreAndOutputRate) {
  for (SoundMixLevel level : AvailableLevels()) {
    LevelGuard guard(level);
    for (int32_t channels : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "level " << static_cast<int>(level) << " channels " << channels);
      TestDevice device;
      OpenAt(device, 44100);
      const uint32_t frames = 5003;  // not a multiple of the vector width or the chunk
      const std::vector<int16_t> samples = Noise(frames * static_cast<size_t>(channels), 7);
      MakeBuffer(device, samples, channels, 44100);
      // Two passes round the looping buffer, in uneven pieces.
      std::vector<int16_t> out;
      // The pieces add up to 7009 frames, so the buffer of 5003 frames wraps once, inside the
      // 5000-frame piece, and the 3-frame piece exercises a tiny render.
      for (uint32_t piece : {1000u, 3u, 5000u, 1006u}) {
        const std::vector<int16_t> part = Render(device, piece);
        out.insert(out.end(), part.begin(), part.end());
      }
      for (size_t n = 0; n < out.size() / 2; ++n) {
        const size_t frame = n % frames;
        // For mono, channels - 1 is 0, so left and right both come from the single sample; for
        // stereo they are the frame's two interleaved samples.
        const int16_t left = samples[frame * channels];
        const int16_t right = samples[frame * channels + channels - 1];
        ASSERT_EQ(out[2 * n], left) << "frame " << n;
        ASSERT_EQ(out[2 * n + 1], right) << "frame " << n;
      }
    }
  }
}

TEST(SoundMixer, GainsFollowTheDecibelValues) {
  struct Case {
    int32_t volume, pan;
  };
  const Case cases[] = {{0, 0},       {-600, 0},     {-2000, 0}, {-1666, 0},  {0, -1000}, {0, 1000},
                        {-300, 2500}, {-300, -2500}, {0, 10000}, {0, -10000}, {-9000, 0}, {-10000, 0}};
  const int16_t amplitude = 20000;
  for (SoundMixLevel level : AvailableLevels()) {
    LevelGuard guard(level);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
      TestDevice device;
      OpenAt(device, 44100);
      SoundBuffer* buffer = MakeBuffer(device, std::vector<int16_t>(64, amplitude), 1, 44100);
      ASSERT_EQ(buffer->SetVolume(c.volume), Ok);
      ASSERT_EQ(buffer->SetPan(c.pan), Ok);
      const std::vector<int16_t> out = Render(device, 32);
      // Pan takes its amount off the opposite side; -10000 hundredths is silence.
      const auto expected = [&](int32_t hundredths) {
        // Worked values: -600 gives 20000 x 10^-0.3, about 10023.7; -2000 gives 2000. The 0.55
        // tolerance allows one rounding to the nearest step.
        return hundredths <= -10000 ? 0.0 : amplitude * std::pow(10.0, hundredths / 2000.0);
      };
      // A positive pan attenuates the left side. For volume -300 and pan 2500, left is at -2800
      // (about 796.2) and right at -300 (about 14158.9).
      const double left = expected(c.volume - std::max(0, c.pan));
      const double right = expected(c.volume - std::max(0, -c.pan));
      for (int n = 0; n < 32; ++n) {
        EXPECT_NEAR(out[2 * n], left, 0.55);
        EXPECT_NEAR(out[2 * n + 1], right, 0.55);
      }
      // For these cases the left side must be exactly zero, not merely within tolerance of zero.
      if (c.volume == -10000 || c.pan == 10000) {
        EXPECT_EQ(out[0], 0);
      }
    }
  }
}

TEST(SoundMixer, OneVoiceIsRoundedOnceToTheExactProduct) {
  // Every attenuation from -0.07 dB to -50 dB in uneven steps, centre and panned, over full-range noise: each
  // output sample lies within 0.55 of a step of x * 10^(dB/20), and the errors average out (no bias).
  const uint32_t frames = 4099;
  const std::vector<int16_t> samples = Noise(frames, 99);
  for (SoundMixLevel level : AvailableLevels()) {
    LevelGuard guard(level);
    double worst = 0.0;
    double sum = 0.0;
    int64_t count = 0;
    // The volumes run -7, -104, ... down to -4954: 52 values, each with three pans, for 156
    // devices per level.
    for (int32_t volume = -7; volume >= -5000; volume -= 97) {
      for (int32_t pan : {0, 433, -1250}) {
        TestDevice device;
        OpenAt(device, 48000);
        // The output rate equals the buffer rate, so no resampling takes place. The buffer is
        // one-shot and exactly its length is rendered, so every output frame maps to one input
        // frame.
        SoundBuffer* buffer = MakeBuffer(device, samples, 1, 48000, true, false);
        ASSERT_EQ(buffer->SetVolume(volume), Ok);
        ASSERT_EQ(buffer->SetPan(pan), Ok);
        const std::vector<int16_t> out = Render(device, frames);
        const double gains[2] = {std::pow(10.0, (volume - std::max(0, pan)) / 2000.0),
                                 std::pow(10.0, (volume - std::max(0, -pan)) / 2000.0)};
        for (uint32_t n = 0; n < frames; ++n) {
          for (int side = 0; side < 2; ++side) {
            // The signed error is summed as well as the absolute worst, so that a rounding which
            // always leaned one way would show up as a mean well away from zero even within the
            // 0.55 bound.
            const double error = out[2 * n + side] - samples[n] * gains[side];
            worst = std::max(worst, std::fabs(error));
            sum += error;
            ++count;
          }
        }
      }
    }
    SCOPED_TRACE(testing::Message() << "level " << static_cast<int>(level));
    EXPECT_LE(worst, 0.55);
    EXPECT_LT(std::fabs(sum / static_cast<double>(count)), 0.01);
  }
}

TEST(SoundMixer, SumsWithoutClippingUntilTheFinalSaturation) {
  TestDevice device;
  OpenAt(device, 44100);
  // Four loud buffers whose sum leaves the 16-bit range, and one that pulls it back into range.
  for (int i = 0; i < 4; ++i) MakeBuffer(device, std::vector<int16_t>(16, 30000), 1, 44100);
  const std::vector<int16_t> loud = Render(device, 8);
  EXPECT_EQ(loud[0], 32767);
  MakeBuffer(device, std::vector<int16_t>(16, -30000), 1, 44100);
  MakeBuffer(device, std::vector<int16_t>(16, -30000), 1, 44100);
  MakeBuffer(device, std::vector<int16_t>(16, -30000), 1, 44100);
  // With three buffers of -30000 added, the sum is 30000 again; this holds only if the accumulator
  // is wider than 16 bits and saturates only at the end.
  const std::vector<int16_t> back = Render(device, 8);
  EXPECT_EQ(back[0], 30000);  // 4 x 30000 - 3 x 30000, with no clipping on the way
  // Nine buffers of -30000 against four of 30000 sum to -150000, which saturates to -32768; index
  // 1 checks the right side.
  for (int i = 0; i < 6; ++i) MakeBuffer(device, std::vector<int16_t>(16, -30000), 1, 44100);
  EXPECT_EQ(Render(device, 8)[1], -32768);
}

// A sine of the given frequency at the buffer's rate.
std::vector<int16_t> Sine(double hz, int32_t rate, size_t frames, double amplitude = 16000.0) {
  std::vector<int16_t> samples(frames);
  for (size_t i = 0; i < frames; ++i)
    samples[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * i / rate)));
  return samples;
}

// Zero crossings from below, counted over the channel.
int Crossings(const std::vector<int16_t>& out, int side) {
  // Counts one rising crossing per period of a clean sine, so over one second of output the count
  // approximates the frequency in hertz.
  int count = 0;
  for (size_t n = 1; n < out.size() / 2; ++n)
    if (out[2 * (n - 1) + side] < 0 && out[2 * n + side] >= 0) ++count;
  return count;
}

TEST(SoundMixer, ResamplesA22050HzSineToTheOutputRate) {
  for (SoundMixLevel level : AvailableLevels()) {
    LevelGuard guard(level);
    TestDevice device;
    OpenAt(device, 44100);
    // 1000 Hz at 22050 Hz: one second loops seamlessly (22050 frames hold exactly 1000 periods).
    MakeBuffer(device, Sine(1000.0, 22050, 22050), 1, 22050);
    const std::vector<int16_t> out = Render(device, 44100);
    // Linear interpolation between 22.05 samples per period stays within about 1 % of the ideal curve.
    for (size_t n = 0; n < 44100; ++n) {
      const double ideal = 16000.0 * std::sin(2.0 * M_PI * 1000.0 * n / 44100.0);
      // A tolerance of 200 on an amplitude of 16000 is 1.25 %. The equality with the right side
      // checks that the mono source is copied to both outputs.
      ASSERT_NEAR(out[2 * n], ideal, 200.0) << "frame " << n;
      ASSERT_EQ(out[2 * n], out[2 * n + 1]);
    }
    EXPECT_NEAR(Crossings(out, 0), 1000, 1);
  }
}

TEST(SoundMixer, FrequencyFactorsKeepPitchAndLength) {
  for (SoundMixLevel level : AvailableLevels()) {
    LevelGuard guard(level);
    for (double factor : {0.8, 1.0, 1.1, 1.3, 0.5, 2.5}) {
      SCOPED_TRACE(testing::Message() << "factor " << factor);
      TestDevice device;
      OpenAt(device, 44100);
      // The product is truncated to whole hertz; factor 0.5 gives 11025, and factor 2.5 gives
      // 55125.
      const uint32_t hz = static_cast<uint32_t>(22050 * factor);
      // Four seconds at 22050 is a looping buffer of 88200 frames, so the cursor check works
      // modulo that length.
      SoundBuffer* buffer = MakeBuffer(device, Sine(500.0, 22050, 22050 * 4), 1, 22050);
      ASSERT_EQ(buffer->SetFrequency(hz), Ok);
      // Ten seconds in pieces: the cursor lands exactly where ten seconds at hz put it, with no drift.
      std::vector<int16_t> first;
      for (int i = 0; i < 10; ++i) {
        std::vector<int16_t> part = Render(device, 44100);
        if (i == 0) first = part;
      }
      uint32_t play = 0;
      ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), Ok);
      // Ten seconds consume 10 x hz source frames; for hz 11025 that is 110250, which lands at
      // 22050 modulo 88200. play is in bytes, so it is halved for mono 16-bit.
      EXPECT_EQ(play / 2, (10ull * hz) % (22050 * 4));
      // The pitch moves by the factor.
      EXPECT_NEAR(Crossings(first, 0), 500.0 * hz / 22050.0, 1.5);
    }
  }
}

TEST(SoundMixer, VectorPathMatchesScalarPath) {
  if (!SoundMixLevelAvailable(SoundMixLevel::Avx2)) GTEST_SKIP() << "no AVX2 on this processor";
  for (int32_t rate : {22050, 44100, 48000, 8000, 96000}) {
    std::vector<int16_t> results[2];
    std::vector<uint32_t> cursors[2];
    const SoundMixLevel levels[2] = {SoundMixLevel::Scalar, SoundMixLevel::Avx2};
    for (int l = 0; l < 2; ++l) {
      LevelGuard guard(levels[l]);
      TestDevice device;
      OpenAt(device, rate);
      // The seed depends only on the rate, so the scalar and vector passes draw the same sequence
      // and build identical buffer sets, frequencies, gains and start positions.
      std::mt19937 random(1234 + rate);
      std::vector<SoundBuffer*> buffers;
      for (int i = 0; i < 24; ++i) {
        const int32_t channels = 1 + static_cast<int32_t>(random() % 2);
        const size_t frames = 40 + random() % 3000;
        const bool looping = random() % 4 != 0;
        SoundBuffer* b = MakeBuffer(device, Noise(frames * channels, static_cast<uint32_t>(random())), channels, 22050,
                                    true, looping);
        const uint32_t choices[] = {
            100, 11025, 22050, 44100, 48000, 57330, 70000, 100000, static_cast<uint32_t>(100 + random() % 99900)};
        // The fixed choices include rates below, at and above the output rate, plus a random one
        // in 100..99999, so both upsampling and downsampling are covered.
        b->SetFrequency(choices[random() % 9]);
        b->SetVolume(-static_cast<int32_t>(random() % 3000));
        b->SetPan(static_cast<int32_t>(random() % 8001) - 4000);
        // The position is in bytes, so a frame index is scaled by 2 bytes per sample times the
        // channel count.
        b->SetCurrentPosition(static_cast<uint32_t>(random() % frames) * 2 * channels);
        buffers.push_back(b);
      }
      // The odd piece sizes (7, 13) leave remainders that do not fill a vector, so the tail
      // handling of the vector path is compared as well.
      for (uint32_t piece : {7u, 256u, 1000u, 4096u, 13u, 20000u}) {
        std::vector<int16_t> part = Render(device, piece);
        results[l].insert(results[l].end(), part.begin(), part.end());
        if (piece == 1000u) buffers[3]->SetFrequency(33333);  // a change in the middle keeps the fraction
      }
      for (SoundBuffer* b : buffers) {
        uint32_t play = 0;
        uint32_t status = 0;
        b->GetCurrentPosition(&play, nullptr);
        b->GetStatus(&status);
        cursors[l].push_back(play);
        cursors[l].push_back(status);
      }
    }
    // Equality is required bit for bit, for the mixed samples and also for every buffer's final
    // play cursor and status.
    EXPECT_EQ(results[0], results[1]) << "output rate " << rate;
    EXPECT_EQ(cursors[0], cursors[1]) << "output rate " << rate;
  }
}

TEST(SoundMixer, CursorsAndEndOfAOneShotBuffer) {
  TestDevice device;
  OpenAt(device, 44100);
  // A lead of 512 frames, so the write cursor sits that far ahead of the play cursor while the
  // buffer is playing.
  device.SetWriteLead(512);
  SoundBuffer* buffer = MakeBuffer(device, std::vector<int16_t>(2000, 1000), 1, 44100, false);
  uint32_t play = 1;
  uint32_t write = 1;
  buffer->GetCurrentPosition(&play, &write);
  EXPECT_EQ(play, 0u);
  EXPECT_EQ(write, 0u);  // a stopped buffer is not being read
  ASSERT_EQ(buffer->Play(false), Ok);
  Render(device, 100);
  buffer->GetCurrentPosition(&play, &write);
  // 100 mono 16-bit frames advance the play cursor by 200 bytes.
  EXPECT_EQ(play, 200u);
  // 200 + 2 x 513 = 1226 bytes: the 512-frame lead plus one frame, at 2 bytes per frame.
  EXPECT_EQ(write, 200u + 2 * 513);  // one period ahead, plus the frame interpolation reads
  // The one-shot buffer ends after its 2000 frames: the rest is silence and the buffer stops.
  const std::vector<int16_t> out = Render(device, 2000);
  // After the first 100 frames, 1900 remain, so output frames 0..1899 carry the sample and frame
  // 1900 is the first silent one.
  EXPECT_EQ(out[2 * 1899], 1000);
  EXPECT_EQ(out[2 * 1900], 0);
  uint32_t status = 0;
  buffer->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  // Stop keeps the position; SetCurrentPosition moves it to a frame.
  ASSERT_EQ(buffer->SetCurrentPosition(301), Ok);
  buffer->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 300u);
}

TEST(SoundMixer, RefusesBadParametersWithTheirCodes) {
  TestDevice device;
  SoundBuffer* none = nullptr;
  SoundBufferFormat mono{1, 44100, 400};
  // CreateBuffer before Open is InvalidCall, and a second Open is Allocated.
  EXPECT_EQ(device.CreateBuffer(mono, &none), SoundError::InvalidCall);  // not open
  ASSERT_EQ(device.Open(), Ok);
  EXPECT_EQ(device.Open(), SoundError::Allocated);
  EXPECT_EQ(device.SetOutputFormat(44100), SoundError::PriorityNeeded);
  ASSERT_EQ(device.SetCooperativeLevel(), Ok);
  // 7999 is refused while 8000 is used as an output rate elsewhere in these tests.
  EXPECT_EQ(device.SetOutputFormat(7999), SoundError::BadFormat);
  ASSERT_EQ(device.SetOutputFormat(22050), Ok);
  // Three channels is a BadFormat. A stereo size of 402 bytes is not a whole number of 4-byte
  // frames, and a zero size is refused too; both give InvalidParam.
  EXPECT_EQ(device.CreateBuffer(SoundBufferFormat{3, 44100, 600}, &none), SoundError::BadFormat);
  EXPECT_EQ(device.CreateBuffer(SoundBufferFormat{2, 44100, 402}, &none), SoundError::InvalidParam);
  EXPECT_EQ(device.CreateBuffer(SoundBufferFormat{1, 44100, 0}, &none), SoundError::InvalidParam);
  SoundBuffer* buffer = nullptr;
  ASSERT_EQ(device.CreateBuffer(mono, &buffer), Ok);
  uint32_t hz = 0;
  buffer->GetFrequency(&hz);
  EXPECT_EQ(hz, 44100u);
  // The accepted ranges shown here: volume -10000..0, pan at most 10000, frequency 100..100000,
  // with 0 meaning the format's own rate.
  EXPECT_EQ(buffer->SetVolume(1), SoundError::InvalidParam);
  EXPECT_EQ(buffer->SetVolume(-10001), SoundError::InvalidParam);
  EXPECT_EQ(buffer->SetPan(10001), SoundError::InvalidParam);
  EXPECT_EQ(buffer->SetFrequency(99), SoundError::InvalidParam);
  EXPECT_EQ(buffer->SetFrequency(100001), SoundError::InvalidParam);
  ASSERT_EQ(buffer->SetFrequency(30000), Ok);
  ASSERT_EQ(buffer->SetFrequency(0), Ok);  // the format's own rate
  buffer->GetFrequency(&hz);
  EXPECT_EQ(hz, 44100u);
  // 400 equals the buffer's byte size, so a position must lie strictly inside the buffer.
  EXPECT_EQ(buffer->SetCurrentPosition(400), SoundError::InvalidParam);
  uint8_t* data = nullptr;
  uint32_t bytes = 0;
  ASSERT_EQ(buffer->Lock(&data, &bytes), Ok);
  // A second Lock while locked is InvalidCall, and Unlock must be given the same pointer Lock
  // returned.
  EXPECT_EQ(buffer->Lock(&data, &bytes), SoundError::InvalidCall);
  EXPECT_EQ(buffer->Unlock(data + 2, bytes), SoundError::InvalidParam);
  EXPECT_EQ(buffer->Unlock(data, bytes), Ok);
  // Closing releases every buffer; the device can be opened again.
  device.Close();
  // Close also clears the output rate, which reads as 0 until a format is set again.
  EXPECT_EQ(device.OutputRate(), 0);
  EXPECT_EQ(device.Open(), Ok);
}

TEST(SoundMixer, GainTable) {
  // Exact equality at 0 and at -10000 or below; -2000 hundredths is -20 dB, a gain of 0.1.
  EXPECT_EQ(SoundGainFromHundredths(0), 1.0f);
  EXPECT_EQ(SoundGainFromHundredths(-10000), 0.0f);
  EXPECT_EQ(SoundGainFromHundredths(-20000), 0.0f);
  EXPECT_FLOAT_EQ(SoundGainFromHundredths(-600), 0.50118723f);  // 10^(-6/20)
  EXPECT_FLOAT_EQ(SoundGainFromHundredths(-2000), 0.1f);
}

}  // namespace
}  // namespace kbz::platform
