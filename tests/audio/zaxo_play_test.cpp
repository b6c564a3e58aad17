// Playback and channel control on the headless device: what plays appears in the capture sample by sample,
// ends at its length, and follows the setters; the update pass's endings and the keep-alive buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio_files.h"
#include "audio_fixture.h"

namespace kbz::test {
namespace {

using namespace zaxo;

int32_t BufferVolume(int id) {
  int32_t volume = 1;
  FindChannel(id)->buffer->GetVolume(&volume);
  return volume;
}

class ZaxoPlay : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    ASSERT_TRUE(ZAXO_InitAudio(44100, 16, 0));
    TakeLines();
  }
  // The capture from frame on.
  std::vector<int16_t> CaptureFrom(uint64_t frame) {
    const std::vector<int16_t> all = Device()->Captured();
    if (all.size() < 2 * frame) return {};
    return std::vector<int16_t>(all.begin() + static_cast<long>(2 * frame), all.end());
  }
};

TEST_F(ZaxoPlay, PcmAtFullLevelAppearsBitExactlyAndEndsAtItsLength) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const size_t frames = 30001;
    const std::vector<int16_t> samples = NoiseSamples(frames * channels, 11 + channels);
    Sample* s = PcmSample(channels == 1 ? "mono" : "stereo", samples, channels, 44100);
    const uint64_t start = Device()->FramesOut();
    const int id = ZAXO_PlaySample(s, 1.0f, 0.0f, 0);
    ASSERT_NE(id, 0);
    EXPECT_EQ(ZAXO_GetChannelState(id), 1);
    Advance(1500);
    EXPECT_EQ(ZAXO_GetChannelState(id), 0);  // ended at a pass after its length
    const std::vector<int16_t> out = CaptureFrom(start);
    ASSERT_GE(out.size(), 2 * frames + 200);
    for (size_t n = 0; n < frames; ++n) {
      ASSERT_EQ(out[2 * n], samples[n * channels]) << n;
      ASSERT_EQ(out[2 * n + 1], samples[n * channels + channels - 1]) << n;
    }
    for (size_t n = frames; n < frames + 100; ++n) ASSERT_EQ(out[2 * n], 0) << n;
    EXPECT_EQ(s->instances, 0);
    EXPECT_EQ(Mixer().playingCount, 0);
  }
}

TEST_F(ZaxoPlay, AShortSampleEndsAtTheFirstPassAfterItsBytesWerePlayed) {
  // Passes run every 52 ms from the start; 1000 bytes of mono last about 11 ms.
  Sample* s = PcmSample("short", std::vector<int16_t>(500, 1234), 1, 44100);
  Advance(1);
  const int id = ZAXO_PlaySample(s, 1.0f, 0.0f, 0);
  Advance(50);  // t = 51: no pass since the play
  EXPECT_EQ(ZAXO_GetChannelState(id), 1);
  Advance(1);  // t = 52: the pass sees the cursor past the end
  EXPECT_EQ(ZAXO_GetChannelState(id), 0);
  EXPECT_EQ(s->instances, 0);
  // Its record is free again.
  EXPECT_NE(ZAXO_PlaySample(s, 1.0f, 0.0f, 0), 0);
}

TEST_F(ZaxoPlay, NinthInstanceIsRefusedUntilOneEnds) {
  Sample* s = PcmSample("eight", std::vector<int16_t>(500, 1), 1, 44100);
  Sample* other = PcmSample("other", std::vector<int16_t>(50000, 1), 1, 44100);
  std::vector<int> ids;
  for (int i = 0; i < 8; ++i) ids.push_back(ZAXO_PlaySample(s, 1.0f, 0.0f, i == 0 ? 0 : PLAY_LOOP));
  for (int id : ids) EXPECT_NE(id, 0);
  EXPECT_EQ(ZAXO_PlaySample(s, 1.0f, 0.0f, 0), 0);
  EXPECT_TRUE(TakeLines().empty());  // the refusal logs only at a higher verbosity
  EXPECT_NE(ZAXO_PlaySample(other, 1.0f, 0.0f, 0), 0);
  Advance(120);  // the first one ends
  EXPECT_EQ(ZAXO_GetChannelState(ids[0]), 0);
  EXPECT_EQ(s->instances, 7);
  EXPECT_NE(ZAXO_PlaySample(s, 1.0f, 0.0f, 0), 0);
}

TEST_F(ZaxoPlay, SettersClampAndReachTheBuffer) {
  Sample* s = PcmSample("s", NoiseSamples(40000, 2), 1, 44100);
  const int id = ZAXO_PlaySample(s, 1.0f, -1.0f, PLAY_LOOP);
  platform::SoundBuffer* b = FindChannel(id)->buffer;
  uint32_t hz = 0;
  int32_t pan = 0;
  b->GetPan(&pan);
  EXPECT_EQ(pan, -10000);

  ZAXO_SetFrequency(id, 4.0f);
  b->GetFrequency(&hz);
  EXPECT_EQ(hz, 100000u);
  EXPECT_EQ(ZAXO_GetFrequency(id), 4.0f);
  ZAXO_SetFrequency(id, 0.001f);
  b->GetFrequency(&hz);
  EXPECT_EQ(hz, 100u);
  ZAXO_SetFrequency(id, 0.5f);
  b->GetFrequency(&hz);
  EXPECT_EQ(hz, 22050u);

  ZAXO_SetPan(id, 2.5f);
  EXPECT_EQ(ZAXO_GetPan(id), 1.0f);
  b->GetPan(&pan);
  EXPECT_EQ(pan, 10000);
  ZAXO_SetPan(id, -0.25f);
  b->GetPan(&pan);
  EXPECT_EQ(pan, -2500);

  ZAXO_SetVolume(id, 0.1f);
  EXPECT_EQ(ZAXO_GetVolume(id), 0.1f);
  EXPECT_EQ(BufferVolume(id), -10000);
  ZAXO_SetVolume(id, 7.0f);
  EXPECT_EQ(ZAXO_GetVolume(id), 7.0f);  // kept as given
  EXPECT_EQ(BufferVolume(id), 0);
  ZAXO_SetVolume(id, 1.0f);
  ZAXO_SetMasterVolume(0.5f);
  EXPECT_EQ(BufferVolume(id), -1666);
  EXPECT_EQ(ZAXO_GetMasterVolume(), 0.5f);
  ZAXO_SetMasterVolume(3.0f);
  EXPECT_EQ(ZAXO_GetMasterVolume(), 1.0f);
  EXPECT_EQ(BufferVolume(id), 0);

  // Unknown ids: nothing happens, the getters give their unknown values.
  for (int unknown : {0, 999, -7}) {
    ZAXO_SetVolume(unknown, 0.0f);
    ZAXO_SetLooping(unknown, 0);
    EXPECT_EQ(ZAXO_GetFrequency(unknown), 0.0f);
    EXPECT_EQ(ZAXO_GetVolume(unknown), 0.0f);
    EXPECT_EQ(ZAXO_GetPan(unknown), 0.0f);
    EXPECT_EQ(ZAXO_GetLooping(unknown), -1);
    EXPECT_EQ(ZAXO_GetPaused(unknown), -1);
    EXPECT_EQ(ZAXO_GetChannelSample(unknown), nullptr);
    EXPECT_EQ(ZAXO_GetChannelState(unknown), 0);
  }
  EXPECT_EQ(BufferVolume(id), 0);
  EXPECT_EQ(ZAXO_GetLooping(-1), -1);  // -1 is not special to the getters
  EXPECT_EQ(ZAXO_GetChannelSample(id), s);
  EXPECT_EQ(ZAXO_GetLooping(id), 1);
}

TEST_F(ZaxoPlay, MinusOneReachesEveryChannelInUse) {
  Sample* s = PcmSample("s", NoiseSamples(40000, 2), 1, 44100);
  const int a = ZAXO_PlaySample(s, 1.0f, 0.0f, PLAY_LOOP);
  const int b = ZAXO_PlaySample(s, 1.0f, 0.0f, PLAY_LOOP);
  ZAXO_SetVolume(-1, 0.5f);
  ZAXO_SetPan(-1, 0.5f);
  ZAXO_SetFrequency(-1, 2.0f);
  ZAXO_SetPaused(-1, 1);
  for (int id : {a, b}) {
    EXPECT_EQ(ZAXO_GetVolume(id), 0.5f);
    EXPECT_EQ(ZAXO_GetPan(id), 0.5f);
    EXPECT_EQ(ZAXO_GetFrequency(id), 2.0f);
    EXPECT_EQ(ZAXO_GetChannelState(id), 2);
  }
  ZAXO_SetLooping(-1, 0);  // not special: no channel has id -1
  EXPECT_EQ(ZAXO_GetLooping(a), 1);
  EXPECT_FALSE(Mixer().keepAliveBuffer == nullptr);
  uint32_t status = 0;
  Mixer().keepAliveBuffer->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  ZAXO_StopChannel(-1);
  EXPECT_EQ(ZAXO_GetChannelState(a), 0);
  EXPECT_EQ(ZAXO_GetChannelState(b), 0);
  EXPECT_EQ(Mixer().playingCount, 0);
  Mixer().keepAliveBuffer->GetStatus(&status);
  EXPECT_EQ(status, platform::kSoundPlaying | platform::kSoundLooping);
}

TEST_F(ZaxoPlay, ClearingLoopingEndsAtTheEndOfTheCurrentPass) {
  // 50000 frames at 50000 Hz: one pass through the 100000 bytes takes exactly one second.
  Sample* s = PcmSample("loop", NoiseSamples(50000, 5), 1, 50000);
  const int id = ZAXO_PlaySample(s, 1.0f, 0.0f, PLAY_LOOP);
  Channel* c = FindChannel(id);
  EXPECT_EQ(c->remaining, -1);
  Advance(2500);
  ZAXO_Update();  // a pass at exactly 2.5 passes through the sample
  EXPECT_EQ(c->played, 250000);
  ZAXO_SetLooping(id, 0);
  EXPECT_EQ(ZAXO_GetLooping(id), 0);
  EXPECT_EQ(c->remaining, 50000);
  Advance(400);
  EXPECT_EQ(ZAXO_GetChannelState(id), 1);
  Advance(200);  // the end of the third pass has been played
  EXPECT_EQ(ZAXO_GetChannelState(id), 0);
  // Setting looping again gives -1; an empty sample ends at once.
  Sample* empty = PcmSample("empty", {}, 1, 44100);
  const int e = ZAXO_PlaySample(empty, 1.0f, 0.0f, PLAY_LOOP);
  ASSERT_NE(e, 0);
  FindChannel(e)->played = 1234;
  ZAXO_SetLooping(e, 0);
  EXPECT_EQ(FindChannel(e)->remaining, -1234);
  ZAXO_SetLooping(e, 1);
  EXPECT_EQ(FindChannel(e)->remaining, -1);
}

TEST_F(ZaxoPlay, PausedThenStoppedChannelComesBackUnpaused) {
  Sample* s = PcmSample("s", std::vector<int16_t>(40000, 3000), 1, 44100);
  const int id = ZAXO_PlaySample(s, 1.0f, 0.0f, PLAY_LOOP);
  ZAXO_SetPaused(id, 5);
  EXPECT_EQ(ZAXO_GetPaused(id), 1);
  EXPECT_EQ(ZAXO_GetChannelState(id), 2);
  const int32_t index = ChannelIndex(FindChannel(id));
  ZAXO_StopChannel(id);
  EXPECT_EQ(Channels()[index].paused, 1);  // kept until the record is claimed again
  const uint64_t start = Device()->FramesOut();
  const int again = ZAXO_PlaySample(s, 1.0f, 0.0f, PLAY_LOOP);
  EXPECT_EQ(ChannelIndex(FindChannel(again)), index);
  EXPECT_EQ(ZAXO_GetChannelState(again), 1);
  EXPECT_EQ(ZAXO_GetPaused(again), 0);
  Advance(100);
  EXPECT_EQ(CaptureFrom(start)[0], 3000);
  // Paused, the capture stays silent and the channel keeps its place; resumed, it goes on.
  ZAXO_SetPaused(again, 1);
  const uint64_t paused = Device()->FramesOut();
  Advance(300);
  EXPECT_EQ(CaptureFrom(paused)[100], 0);
  ZAXO_SetPaused(again, 0);
  const uint64_t resumed = Device()->FramesOut();
  Advance(100);
  EXPECT_EQ(CaptureFrom(resumed)[0], 3000);
}

TEST_F(ZaxoPlay, VolumePanAndFrequencyAreHeard) {
  const std::vector<int16_t> ones(44100, 20000);
  Sample* s = PcmSample("s", ones, 1, 44100);
  const uint64_t start = Device()->FramesOut();
  const int id = ZAXO_PlaySample(s, 1.0f, 1.0f, PLAY_LOOP);  // right only, from the first frame
  Advance(60);
  std::vector<int16_t> out = CaptureFrom(start);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 20000);
  ZAXO_SetVolume(id, 0.1f);
  const uint64_t quiet = Device()->FramesOut();
  Advance(60);
  out = CaptureFrom(quiet);
  EXPECT_EQ(out[1], 0);
  ZAXO_SetVolume(id, 0.5f);  // -16.66 dB
  ZAXO_SetPan(id, 0.0f);
  const uint64_t half = Device()->FramesOut();
  Advance(60);
  out = CaptureFrom(half);
  EXPECT_NEAR(out[0], 20000 * std::pow(10.0, -1666 / 2000.0), 1.01);
  EXPECT_EQ(out[0], out[1]);
}

TEST_F(ZaxoPlay, RefillsKeepALongSoundGoingHalfABufferAtATime) {
  // Five seconds of stereo noise through a one-second buffer: every half is refilled in time.
  const std::vector<int16_t> samples = NoiseSamples(2 * 44100 * 5, 9);
  Sample* s = PcmSample("long", samples, 2, 44100);
  const uint64_t start = Device()->FramesOut();
  const int id = ZAXO_PlaySample(s, 1.0f, 0.0f, 0);
  Advance(5200);
  EXPECT_EQ(ZAXO_GetChannelState(id), 0);
  const std::vector<int16_t> out = CaptureFrom(start);
  ASSERT_GE(out.size(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(out[i], samples[i]) << "sample " << i;
}

}  // namespace
}  // namespace kbz::test
