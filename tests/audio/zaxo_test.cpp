// The mixer's state, start and stop, channel allocation and ids, the update pass and the focus changes, run on
// the headless backend with the real feeding thread where it matters.
#include <gtest/gtest.h>

#include <vector>

#include "audio/zaxo.h"
#include "audio_fixture.h"

namespace kbz::test {
namespace {

using namespace zaxo;
using Lines = std::vector<std::string>;

// Returns the buffer's status flags, starting from 0, and marks the test failed without stopping
// it when the platform call does not return Ok.
uint32_t Status(platform::SoundBuffer* buffer) {
  uint32_t status = 0;
  EXPECT_EQ(buffer->GetStatus(&status), platform::Ok);
  return status;
}

// True whenever the playing bit is set, with or without the looping bit.
bool Playing(platform::SoundBuffer* buffer) { return (Status(buffer) & platform::kSoundPlaying) != 0; }

// Each call hands back the same table and writes its version back to 1, so a caller that
// overwrites a field gets it restored on the next call; every entry points at the free function of
// the same name.
TEST(ZaxoInterface, TableHasVersionOneAndTheSameAddressEveryTime) {
  AudioInterface* first = ZAXO_GetInterface();
  first->version = 99;  // rewritten by the next call
  AudioInterface* second = ZAXO_GetInterface();
  EXPECT_EQ(first, second);
  EXPECT_EQ(second->version, 1);
  EXPECT_EQ(second->ZAXO_InitAudio, &ZAXO_InitAudio);
  EXPECT_EQ(second->ZAXO_LoadSample, &ZAXO_LoadSample);
  EXPECT_EQ(second->ZAXO_DynSwitchSample, &ZAXO_DynSwitchSample);
  EXPECT_EQ(second->ZAXO_SetActive, &ZAXO_SetActive);
}

// From 1 down to 0.15 the attenuation falls by about 3333 per unit of volume and is cut to a whole
// number: 0.5 gives -1666 and 0.15 gives -2833. Any volume below 0.15 jumps straight to -10000,
// and any volume above 1 stays at 0.
TEST(ZaxoInterface, VolumeToAttenuation) {
  const struct {
    float v;
    int32_t expected;
  } cases[] = {{1.0f, 0},      {0.5f, -1666},  {0.15f, -2833}, {0.1499f, -10000},
               {0.1f, -10000}, {0.0f, -10000}, {2.0f, 0},      {-1.0f, -10000}};
  for (const auto& c : cases) EXPECT_EQ(VolumeToAttenuation(c.v), c.expected) << c.v;
}

using ZaxoInit = MixerTest;

// With 16 channels, records 0 to 11 get mono buffers and 12 to 15 get stereo ones. Every buffer is
// 176400 bytes, which is 44100 × 4, whether it is mono or stereo.
TEST_F(ZaxoInit, SixteenChannelsGiveTwelveMonoAndFourStereoBuffers) {
  ASSERT_TRUE(ZAXO_InitAudio(44100, 16, 0));
  // The init logs a shutdown before it spawns the feeding thread, so a start first clears what an
  // earlier start left behind.
  EXPECT_EQ(TakeLines(), (Lines{"ZAXO_InitAudio ()\n", "ZAXO_ShutdownAudio ()\n", "ZAXO spawned feeding thread\n"}));
  EXPECT_EQ(Mixer().channelCount, 16);
  EXPECT_EQ(Mixer().channelBufferBytes, 176400);
  // Records past the channel count keep a null buffer, and a record that has a buffer starts with
  // id 0, which marks it free.
  for (int i = 0; i < kMaxChannels; ++i) {
    SCOPED_TRACE(i);
    if (i >= 16) {
      EXPECT_EQ(Channels()[i].buffer, nullptr);
      continue;
    }
    ASSERT_NE(Channels()[i].buffer, nullptr);
    EXPECT_EQ(Channels()[i].bufferChannels, i < 12 ? 1 : 2);
    EXPECT_EQ(Channels()[i].bufferBytes, 176400);
    EXPECT_EQ(Channels()[i].id, 0);
  }
  ASSERT_NE(Mixer().keepAliveBuffer, nullptr);
  EXPECT_EQ(Status(Mixer().keepAliveBuffer), platform::kSoundPlaying | platform::kSoundLooping);
  // The thread runs its passes on the virtual clock and ends with the shutdown.
  Advance(500);
  ZAXO_ShutdownAudio();
  EXPECT_EQ(TakeLines(), (Lines{"ZAXO_ShutdownAudio ()\n", "ZAXO killed feeding thread\n"}));
  EXPECT_EQ(Mixer().feeding, nullptr);
}

TEST_F(ZaxoInit, ChannelCountsOutOfRangeAreClamped) {
  const struct {
    int asked, used, mono;
  } cases[] = {{2, 4, 0}, {0, 4, 0}, {-5, 4, 0}, {100, 64, 60}, {64, 64, 60}, {4, 4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    ASSERT_TRUE(ZAXO_InitAudio(22050, c.asked, 1));
    const Lines lines = TakeLines();
    ASSERT_FALSE(lines.empty());
    // The out-of-range line is written only when the count was changed, and it is the second line
    // after the init's own.
    if (c.asked != c.used) {
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[1], "ZAXO channel count " + std::to_string(c.asked) + " out of range, using " +
                              std::to_string(c.used) + "\n");
    }
    EXPECT_EQ(Mixer().channelCount, c.used);
    for (int i = 0; i < c.used; ++i) {
      ASSERT_NE(Channels()[i].buffer, nullptr);
      EXPECT_EQ(Channels()[i].bufferChannels, i < c.mono ? 1 : 2);
    }
  }
}

// A second init frees each loaded sample's name and data but leaves the records where they are.
// The next load takes the lowest freed record, which is the first one loaded.
TEST_F(ZaxoInit, ASecondInitFreesTheSamplesLoadedBefore) {
  ASSERT_TRUE(ZAXO_InitAudio(44100, 16, 0));
  Sample* a = PcmSample("a.wav", std::vector<int16_t>(100, 5), 1, 44100);
  Sample* b = ZAXO_LoadSample("b", LOAD_NULL);
  ASSERT_NE(a->data, nullptr);
  ASSERT_TRUE(ZAXO_InitAudio(44100, 16, 0));
  EXPECT_EQ(a->name, nullptr);
  EXPECT_EQ(a->data, nullptr);
  EXPECT_EQ(b->name, nullptr);
  // The freed records are claimed again in index order.
  EXPECT_EQ(ZAXO_LoadSample("c", LOAD_NULL), a);
}

// Known codes map to fixed texts, and any other code is printed in hex in the "Unknown" form. Both
// forms carry the step name in front.
TEST_F(ZaxoInit, ErrorCodesAreReportedWithTheirTextsOrTheUnknownForm) {
  const struct {
    const char* step;
    uint32_t code;
    const char* line;
  } cases[] = {
      {"CreateSoundBuffer", 0x88780082,
       "ZAXO DirectSound error: 'CreateSoundBuffer: Unknown DirectSound error: 0x88780082'\n"},
      {"Lock", 0x1, "ZAXO DirectSound error: 'Lock: Unknown DirectSound error: 0x1'\n"},
      {"DirectSoundCreate", platform::SoundError::NoDriver,
       "ZAXO DirectSound error: 'DirectSoundCreate: No audio device found'\n"},
      {"DirectSoundCreate", platform::SoundError::Allocated,
       "ZAXO DirectSound error: 'DirectSoundCreate: Audio device in use'\n"},
      {"SetFormat", platform::SoundError::NoInterface,
       "ZAXO DirectSound error: 'SetFormat: Unsupported interface\n-- Is DirectX 5.0 or later installed?'\n"},
      {"SetFormat", platform::SoundError::BadFormat, "ZAXO DirectSound error: 'SetFormat: Unsupported audio format'\n"},
  };
  for (const auto& c : cases) {
    ReportDirectSoundError(c.step, c.code);
    EXPECT_EQ(TakeLines(), Lines{c.line});
  }
}

// The no-sound fault makes device creation fail on every attempt. Running the loop twice shows
// that a failed start leaves no thread and zero channels, so a retry fails in exactly the same
// way.
TEST_F(ZaxoInit, AFailedInitLeavesNothingRunning) {
  platform::BackendOptions options;
  options.name = "headless";
  platform::HeadlessOptionsOf(&options).faults.push_back({platform::FaultKind::NoSound, 0});
  StartBackend(options);
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_FALSE(ZAXO_InitAudio(44100, 32, 0));
    EXPECT_EQ(TakeLines(), (Lines{"ZAXO_InitAudio ()\n", "ZAXO_ShutdownAudio ()\n",
                                  "ZAXO DirectSound error: 'DirectSoundCreate: No audio device found'\n"}));
    EXPECT_EQ(Mixer().feeding, nullptr);
    EXPECT_EQ(Mixer().channelCount, 0);
  }
  // What the host still calls after a failed start finds nothing and does nothing.
  Sample* s = PcmSample("s", std::vector<int16_t>(100, 1), 1, 44100);
  // With zero channels, a play returns id 0 and the state of any id reads 0.
  EXPECT_EQ(ZAXO_PlaySample(s, 1.0f, 0.0f, 0), 0);
  EXPECT_EQ(ZAXO_GetChannelState(2), 0);
  ZAXO_SetActive(true);
  ZAXO_SetActive(false);
  ZAXO_StopChannel(-1);
  ZAXO_SetVolume(-1, 0.5f);
  ZAXO_Update();
  Advance(200);
}

TEST_F(ZaxoInit, WithoutASoundDeviceInitFailsQuietly) {
  // With no clock, no device and no periodic hook, the init fails without a DirectSound error line
  // and logs the shutdown twice. Afterwards the fixture's backend pieces are wired back in.
  ZAXO_UsePlatform(nullptr, nullptr, nullptr);
  EXPECT_FALSE(ZAXO_InitAudio(44100, 32, 0));
  EXPECT_EQ(TakeLines(), (Lines{"ZAXO_InitAudio ()\n", "ZAXO_ShutdownAudio ()\n", "ZAXO_ShutdownAudio ()\n"}));
  ZAXO_UsePlatform(&backend_->clock(), backend_->soundDevice(), &backend_->periodic());
}

using ZaxoChannels = MixerTest;

// With 8 channels, records 0 to 3 are mono and 4 to 7 are stereo. Stereo samples fill 4 to 7 in
// order and a fifth one fails, while a mono sample takes record 0.
TEST_F(ZaxoChannels, EightChannelsHaveFourStereoRecordsOnly) {
  ASSERT_TRUE(ZAXO_InitAudio(44100, 8, 1));
  Sample* stereo = PcmSample("stereo", std::vector<int16_t>(2000, 7), 2, 44100);
  Sample* mono = PcmSample("mono", std::vector<int16_t>(2000, 7), 1, 44100);
  for (int i = 0; i < 4; ++i) {
    const int id = ZAXO_PlaySample(stereo, 1.0f, 0.0f, 0);
    ASSERT_NE(id, 0);
    EXPECT_EQ(ChannelIndex(FindChannel(id)), 4 + i);
  }
  TakeLines();
  EXPECT_EQ(ZAXO_PlaySample(stereo, 1.0f, 0.0f, 0), 0);
  EXPECT_EQ(TakeLines(), Lines{"ZAXO No free mixing channels available for 2 chan sample!\n"});
  const int id = ZAXO_PlaySample(mono, 1.0f, 0.0f, 0);
  ASSERT_NE(id, 0);
  EXPECT_EQ(ChannelIndex(FindChannel(id)), 0);
  // A sample without data has channel count 0 and never gets a channel.
  EXPECT_EQ(ZAXO_PlaySample(ZAXO_LoadSample("empty", LOAD_NULL), 1.0f, 0.0f, 0), 0);
}

// Only records below 32 are searched, and the stereo records are the last four of the count. For
// example, with 34 channels the stereo records are 30 to 33, only 30 and 31 are reachable, and so
// just 2 stereo plays succeed; from 36 channels up, none do.
TEST_F(ZaxoChannels, OnlyTheFirstThirtyTwoRecordsAreSearched) {
  const struct { int count, stereoPlays; } cases[] = {{40, 0}, {37, 0}, {36, 0}, {35, 1}, {34, 2}, {33, 3}, {32, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    ASSERT_TRUE(ZAXO_InitAudio(44100, c.count, 1));
    Sample* stereo = PcmSample("stereo", std::vector<int16_t>(2000, 7), 2, 44100);
    int started = 0;
    while (ZAXO_PlaySample(stereo, 1.0f, 0.0f, 0) != 0) ++started;
    EXPECT_EQ(started, c.stereoPlays);
    const Lines lines = TakeLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "ZAXO No free mixing channels available for 2 chan sample!\n");
  }
}

// Ids start at 2 and go up by one with each play. Stopping id 3 makes that id unknown, and the
// next play gets the freed record under a new id. Id 0 never matches a channel.
TEST_F(ZaxoChannels, IdsCountUpFromTwoAndAreNeverReused) {
  ASSERT_TRUE(ZAXO_InitAudio(44100, 16, 1));
  Sample* a = PcmSample("a", std::vector<int16_t>(2000, 7), 1, 44100);
  Sample* b = PcmSample("b", std::vector<int16_t>(2000, 7), 1, 44100);
  EXPECT_EQ(ZAXO_PlaySample(a, 1.0f, 0.0f, 0), 2);
  EXPECT_EQ(ZAXO_PlaySample(b, 1.0f, 0.0f, 0), 3);
  EXPECT_EQ(ZAXO_PlaySample(a, 1.0f, 0.0f, 0), 4);
  const int32_t index3 = ChannelIndex(FindChannel(3));
  ZAXO_StopChannel(3);
  EXPECT_EQ(FindChannel(3), nullptr);
  EXPECT_EQ(ZAXO_GetChannelState(3), 0);
  EXPECT_EQ(ZAXO_PlaySample(b, 1.0f, 0.0f, 0), 5);
  EXPECT_EQ(ChannelIndex(FindChannel(5)), index3);  // the freed record, with a new id
  EXPECT_EQ(FindChannel(0), nullptr);
  EXPECT_EQ(ZAXO_GetChannelState(0), 0);
}

// The counter is stepped before use and wraps from INT32_MAX to INT32_MIN. Both -1 and 0 are
// skipped, so from -3 the ids run -2, 1, 2.
TEST_F(ZaxoChannels, TheCounterSkipsZeroAndMinusOneWhenItWraps) {
  ASSERT_TRUE(ZAXO_InitAudio(44100, 16, 1));
  Sample* a = PcmSample("a", std::vector<int16_t>(2000, 7), 1, 44100);
  Mixer().idCounter = INT32_MAX;
  EXPECT_EQ(ZAXO_PlaySample(a, 1.0f, 0.0f, 0), INT32_MIN);
  Mixer().idCounter = -3;
  EXPECT_EQ(ZAXO_PlaySample(a, 1.0f, 0.0f, 0), -2);
  EXPECT_EQ(ZAXO_PlaySample(a, 1.0f, 0.0f, 0), 1);
  EXPECT_EQ(ZAXO_PlaySample(a, 1.0f, 0.0f, 0), 2);
}

// SetActive(false) stops the playing buffers, and SetActive(true) restarts only the channels that
// are not paused. A paused channel reads state 2 and a playing one reads state 1.
TEST_F(ZaxoChannels, SetActiveStopsOnceAndRestartsOnlyUnpausedChannels) {
  ASSERT_TRUE(ZAXO_InitAudio(44100, 16, 1));
  Sample* a = PcmSample("a", std::vector<int16_t>(20000, 7), 1, 44100);
  const int playing = ZAXO_PlaySample(a, 1.0f, 0.0f, PLAY_LOOP);
  const int paused = ZAXO_PlaySample(a, 1.0f, 0.0f, PLAY_LOOP);
  ZAXO_SetPaused(paused, 1);
  platform::SoundBuffer* playingBuffer = FindChannel(playing)->buffer;
  platform::SoundBuffer* pausedBuffer = FindChannel(paused)->buffer;
  ASSERT_TRUE(Playing(playingBuffer));
  ASSERT_FALSE(Playing(pausedBuffer));

  ZAXO_SetActive(false);
  EXPECT_FALSE(Playing(playingBuffer));
  // The same value again does nothing: a buffer started meanwhile keeps playing.
  playingBuffer->Play(true);
  ZAXO_SetActive(false);
  EXPECT_TRUE(Playing(playingBuffer));
  playingBuffer->Stop();

  ZAXO_SetActive(true);
  EXPECT_TRUE(Playing(playingBuffer));
  EXPECT_FALSE(Playing(pausedBuffer));
  EXPECT_EQ(ZAXO_GetChannelState(paused), 2);
  EXPECT_EQ(ZAXO_GetChannelState(playing), 1);
}

}  // namespace
}  // namespace kbz::test
