// Streaming and dynamic music on the headless device: streamed Ogg loops without a gap, segment lists play in
// order with gapless joins, queued switches, cuts and crossfades with their timings in the log and in the
// capture, and switches that keep the position.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "audio_files.h"
#include "audio_fixture.h"
#include "support/run_host.h"

namespace kbz::test {
namespace {

using namespace zaxo;

class ZaxoStream : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    ASSERT_TRUE(ZAXO_InitAudio(44100, 16, 0));
    TakeLines();
  }
  std::vector<int16_t> CaptureFrom(uint64_t frame) {
    const std::vector<int16_t> all = Device()->Captured();
    if (all.size() < 2 * frame) return {};
    return std::vector<int16_t>(all.begin() + static_cast<long>(2 * frame), all.end());
  }
  // A dynamic record over the segments.
  Sample* Dynamic(const char* name, std::vector<Sample*> segments) {
    Sample* d = ZAXO_LoadSample(name, LOAD_NULL);
    d->type = SAMPLE_DYNAMIC;
    d->channels = segments[0] != nullptr ? segments[0]->channels : segments[1]->channels;
    d->rate = 44100;
    for (size_t i = 0; i < segments.size(); ++i) d->segments[i] = segments[i];
    d->segmentCount = static_cast<int32_t>(segments.size());
    TakeLines();
    return d;
  }
  // A stereo segment whose frames count up from base on one side (left or right) and are 0 on the other.
  Sample* Ramp(const char* name, int frames, int base, int side = 0) {
    std::vector<int16_t> samples(2 * static_cast<size_t>(frames), 0);
    for (int i = 0; i < frames; ++i) samples[2 * i + side] = static_cast<int16_t>(base + i % 1000);
    return PcmSample(name, samples, 2, 44100);
  }
  std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
  }
  TempDir dir_;
};

TEST_F(ZaxoStream, StreamedOggLoopsWithoutAGapAndEndsAfterItsLength) {
  const std::string path = dir_.File("music.ogg");
  KBZ_NEEDS_OGGENC();
  ASSERT_TRUE(EncodeOgg(path, ToneSamples(30000, 2, 44100, 330.0, 12000.0), 2, 44100))
      << "oggenc failed (scripts/install-deps.sh installs it, with vorbis-tools)";
  WriteFile(dir_.File("copy.ogg"), ReadFile(path));
  Sample* streamed = ZAXO_LoadSample(path.c_str(), LOAD_STREAM);
  Sample* decoded = ZAXO_LoadSample(dir_.File("copy.ogg").c_str(), LOAD_DECODE);
  ASSERT_EQ(streamed->type, SAMPLE_STREAMED);
  ASSERT_EQ(decoded->dataBytes, 30000 * 4);
  ASSERT_EQ(streamed->pcmBytes, 30000 * 4);
  const int16_t* pcm = reinterpret_cast<const int16_t*>(decoded->data);

  uint64_t start = Device()->FramesOut();
  const int id = ZAXO_PlaySample(streamed, 1.0f, 0.0f, PLAY_LOOP);
  Advance(1500);  // 66150 frames: more than two passes
  std::vector<int16_t> out = CaptureFrom(start);
  for (size_t i = 0; i < 2 * 66000; ++i) ASSERT_EQ(out[i], pcm[i % 60000]) << "sample " << i;
  ZAXO_StopChannel(id);
  EXPECT_EQ(FindChannel(id), nullptr);

  // Not looping: the stream's length, then silence, and the channel ends.
  start = Device()->FramesOut();
  const int once = ZAXO_PlaySample(streamed, 1.0f, 0.0f, 0);
  Advance(1000);
  EXPECT_EQ(ZAXO_GetChannelState(once), 0);
  out = CaptureFrom(start);
  for (size_t i = 0; i < 60000; ++i) ASSERT_EQ(out[i], pcm[i]) << "sample " << i;
  for (size_t i = 60000; i < 62000; ++i) ASSERT_EQ(out[i], 0) << "sample " << i;
}

TEST_F(ZaxoStream, StreamOfSomethingElsePlaysSilenceAndAnEmptyLoopDoesNotSpin) {
  Sample* bogus = ZAXO_LoadSample("bogus", LOAD_NULL);
  bogus->type = SAMPLE_STREAMED;
  bogus->channels = 1;
  bogus->rate = 44100;
  static uint8_t junk[1000];
  std::memset(junk, 'x', sizeof junk);
  bogus->data = junk;
  bogus->dataBytes = sizeof junk;
  bogus->pcmBytes = 0;
  TakeLines();
  const int id = ZAXO_PlaySample(bogus, 1.0f, 0.0f, PLAY_LOOP);
  EXPECT_EQ(TakeLines(), std::vector<std::string>{"cb: Input does not appear to be an Ogg bitstream.\n"});
  ASSERT_NE(id, 0);
  Advance(300);
  ZAXO_StopChannel(id);
  bogus->data = nullptr;  // not the mixer's to free

  // A real stream whose data holds headers only: after the rewind it still yields nothing.
  const std::string path = dir_.File("tiny.ogg");
  KBZ_NEEDS_OGGENC();
  ASSERT_TRUE(EncodeOgg(path, std::vector<int16_t>(), 1, 44100))
      << "oggenc failed (scripts/install-deps.sh installs it, with vorbis-tools)";
  Sample* tiny = ZAXO_LoadSample(path.c_str(), LOAD_STREAM);
  const int t = ZAXO_PlaySample(tiny, 1.0f, 0.0f, PLAY_LOOP);
  ASSERT_NE(t, 0);
  Advance(500);
  EXPECT_EQ(ZAXO_GetChannelState(t), 1);
}

TEST_F(ZaxoStream, SegmentsPlayInOrderWithoutAGap) {
  // Lengths that do not fill a chunk evenly, and one that ends exactly at the end of the first chunk
  // (a stereo half buffer holds 22050 frames).
  Sample* a = Ramp("A", 22050, 1000);
  Sample* b = Ramp("B", 7001, 3000);
  Sample* c = Ramp("C", 15000, 5000);
  Sample* dyn = Dynamic("music", {a, b, c});
  const uint64_t start = Device()->FramesOut();
  const int id = ZAXO_PlaySample(dyn, 1.0f, 0.0f, 0);
  ASSERT_NE(id, 0);
  EXPECT_EQ(ZAXO_GetLooping(id), 1);
  Advance(2000);
  const std::vector<std::string> lines = Matching(TakeLines(), "segment");
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Next segment: 'B'\n");
  EXPECT_EQ(lines[1], "Next segment: 'C'\n");
  EXPECT_EQ(lines[2], "Next segment: 'A'\n");
  EXPECT_EQ(lines[3], "Next segment: 'B'\n");
  EXPECT_TRUE(Matching(lines, "nothing read").empty());
  const std::vector<int16_t> out = CaptureFrom(start);
  std::vector<int16_t> expected;
  for (Sample* s : {a, b, c, a, b}) {
    const int16_t* d = reinterpret_cast<const int16_t*>(s->data);
    expected.insert(expected.end(), d, d + s->dataBytes / 2);
  }
  ASSERT_GE(out.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(out[i], expected[i]) << "sample " << i;
}

TEST_F(ZaxoStream, StreamedSegmentsJoinWithoutAGap) {
  const std::string first = dir_.File("first.ogg");
  KBZ_NEEDS_OGGENC();
  ASSERT_TRUE(EncodeOgg(first, ToneSamples(20000, 2, 44100, 200.0, 8000.0), 2, 44100))
      << "oggenc failed (scripts/install-deps.sh installs it, with vorbis-tools)";
  Sample* s1 = ZAXO_LoadSample(first.c_str(), LOAD_STREAM);
  WriteFile(dir_.File("first_pcm.ogg"), ReadFile(first));
  Sample* d1 = ZAXO_LoadSample(dir_.File("first_pcm.ogg").c_str(), LOAD_DECODE);
  Sample* p = Ramp("P", 10000, 100, 1);
  // A streamed segment first in the list plays from its start.
  Sample* dyn = Dynamic("mixed", {s1, p});
  const uint64_t start = Device()->FramesOut();
  ZAXO_PlaySample(dyn, 1.0f, 0.0f, 0);
  Advance(1500);
  const std::vector<int16_t> out = CaptureFrom(start);
  std::vector<int16_t> expected;
  for (Sample* s : {d1, p, d1}) {
    const int16_t* d = reinterpret_cast<const int16_t*>(s->data);
    expected.insert(expected.end(), d, d + s->dataBytes / 2);
  }
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(out[i], expected[i]) << "sample " << i;
}

TEST_F(ZaxoStream, ANullEntryReplaysTheCurrentSegment) {
  Sample* a = Ramp("A", 5000, 1000);
  Sample* c = Ramp("C", 5000, 5000);
  Sample* dyn = Dynamic("holes", {a, nullptr, c});
  ZAXO_PlaySample(dyn, 1.0f, 0.0f, 0);
  Advance(100);
  const std::vector<std::string> lines = TakeLines();
  std::vector<std::string> moves;
  for (const std::string& l : lines)
    if (l.find("segment") != std::string::npos || l.find("NULL") != std::string::npos) moves.push_back(l);
  ASSERT_GE(moves.size(), 4u);
  EXPECT_EQ(moves[0], "ZAXO tried to replace current dynamic sample with NULL!\n");
  EXPECT_EQ(moves[1], "Next segment: 'A'\n");
  EXPECT_EQ(moves[2], "Next segment: 'C'\n");
  EXPECT_EQ(moves[3], "Next segment: 'A'\n");
}

TEST_F(ZaxoStream, QueuedSwitchPlaysTheNewListFromItsSecondEntry) {
  // A is long enough that the switch comes while it is still being read (the buffer is filled a second
  // ahead of what is heard).
  Sample* a = Ramp("A", 44100 * 3, 1000);
  Sample* b = Ramp("B", 5000, 2000);
  Sample* d = Ramp("D", 5000, 4000);
  Sample* e = Ramp("E", 5000, 5000);
  Sample* f = Ramp("F", 5000, 6000);
  Sample* first = Dynamic("first", {a, b});
  Sample* second = Dynamic("second", {d, e, f});
  const int id = ZAXO_PlaySample(first, 1.0f, 0.0f, 0);
  Advance(100);
  EXPECT_TRUE(Matching(TakeLines(), "Next segment").empty());
  ZAXO_DynSwitchSample(id, second, 7, 0);
  EXPECT_EQ(ZAXO_GetChannelSample(id), second);
  Advance(3500);
  const std::vector<std::string> lines = Matching(TakeLines(), "Next segment");
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Next segment: 'E'\n");
  EXPECT_EQ(lines[1], "Next segment: 'F'\n");
  EXPECT_EQ(lines[2], "Next segment: 'D'\n");
  EXPECT_EQ(lines[3], "Next segment: 'E'\n");
}

TEST_F(ZaxoStream, SwitchLogLinesAndRefusals) {
  Sample* a = Ramp("A", 5000, 1000);
  Sample* dyn = Dynamic("dyn", {a});
  Sample* plain = Ramp("plain", 5000, 1000);
  const int id = ZAXO_PlaySample(dyn, 1.0f, 0.0f, 0);
  const int other = ZAXO_PlaySample(plain, 1.0f, 0.0f, 0);
  TakeLines();
  ZAXO_DynSwitchSample(id, nullptr, 3, TRANS_CUT);
  std::vector<std::string> lines = TakeLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "ZAXO CHANNEL changed 0 -> " + std::to_string(id) + " !\n");
  EXPECT_EQ(lines[1], "new SAMPLE 0 start seg 3 trans 4 !\n");
  EXPECT_EQ(lines[2], "ZAXO_DynSwitchSample: no dynamic sample defined!\n");
  EXPECT_EQ(ZAXO_GetChannelSample(id), dyn);
  // The same id again: no change lines. A channel that is not dynamic is left alone.
  Sample* empty = Dynamic("empty", {a});
  empty->segmentCount = 0;
  ZAXO_DynSwitchSample(id, empty, 0, TRANS_CUT);
  EXPECT_TRUE(TakeLines().empty());
  EXPECT_EQ(ZAXO_GetChannelSample(id), dyn);
  ZAXO_DynSwitchSample(other, dyn, 0, TRANS_CUT);
  lines = TakeLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "dynSAMPLE dyn\n");
  EXPECT_EQ(ZAXO_GetChannelSample(other), plain);
}

TEST_F(ZaxoStream, CutReplacesTheMusicOnTheCallersId) {
  Sample* a = Ramp("A", 30000, 1000, 0);
  Sample* b = Ramp("B", 30000, 2000, 1);
  Sample* first = Dynamic("first", {a});
  Sample* second = Dynamic("second", {b});
  const int id = ZAXO_PlaySample(first, 0.5f, 0.0f, 0);
  Advance(200);
  const int32_t oldIndex = ChannelIndex(FindChannel(id));
  ZAXO_DynSwitchSample(id, second, 0, TRANS_CUT);
  EXPECT_EQ(ZAXO_GetChannelSample(id), second);
  EXPECT_EQ(ZAXO_GetVolume(id), 0.5f);
  EXPECT_NE(ChannelIndex(FindChannel(id)), oldIndex);
  EXPECT_EQ(Channels()[oldIndex].id, 0);  // the old channel is gone at once
  const uint64_t after = Device()->FramesOut();
  Advance(100);
  const std::vector<int16_t> out = CaptureFrom(after);
  EXPECT_EQ(out[0], 0);  // nothing left of the old music on the left
  EXPECT_NE(out[1], 0);
  ZAXO_SetVolume(id, 1.0f);  // the caller's id controls the new music
  EXPECT_EQ(ZAXO_GetVolume(id), 1.0f);
}

struct FadeCase {
  int transition;
  double hitOne;   // seconds after the switch
  double hitZero;  // seconds after the switch
};

class ZaxoFade : public ZaxoStream, public testing::WithParamInterface<FadeCase> {};

// Times of the log lines: recorded by a callback that reads the virtual clock.
std::mutex g_timedMutex;
std::vector<std::pair<uint32_t, std::string>> g_timed;
int TimedCapture(const char* text) {
  const uint32_t now = zaxo::Mixer().clock->Milliseconds();  // the clock the mixer runs on
  std::lock_guard<std::mutex> lock(g_timedMutex);
  g_timed.emplace_back(now, text);
  return 0;
}

TEST_P(ZaxoFade, CrossfadeTimingsInTheLogAndTheCapture) {
  const FadeCase fade = GetParam();
  Sample* oldMusic = Ramp("old", 44100, 10000, 0);  // left side only
  Sample* newMusic = Ramp("new", 44100, 10000, 1);  // right side only
  Sample* first = Dynamic("first", {oldMusic});
  Sample* second = Dynamic("second", {newMusic});
  const int id = ZAXO_PlaySample(first, 1.0f, 0.0f, 0);
  Advance(500);
  ZAXO_SetLogCallback(TimedCapture);
  {
    std::lock_guard<std::mutex> lock(g_timedMutex);
    g_timed.clear();
  }
  const uint32_t switchTime = backend_->clock().Milliseconds();
  const uint64_t switchFrame = Device()->FramesOut();
  ZAXO_DynSwitchSample(id, second, 0, fade.transition);
  const int32_t newIndex = ChannelIndex(FindChannel(id));
  EXPECT_EQ(ZAXO_GetChannelSample(id), second);  // the caller's id now names the new music
  Advance(static_cast<uint32_t>(fade.hitZero * 1000 + 1500));
  ZAXO_SetLogCallback(nullptr);
  double one = -1;
  double zero = -1;
  for (const auto& [time, text] : g_timed) {
    if (text.find("hit one, removing fade mod") != std::string::npos) {
      EXPECT_EQ(text, "#" + std::to_string(id) + " 'second' hit one, removing fade mod\n");
      one = (time - switchTime) / 1000.0;
    }
    if (text.find("hit zero, stopping") != std::string::npos) {
      EXPECT_NE(text.find("'first' hit zero"), std::string::npos) << text;
      zero = (time - switchTime) / 1000.0;
    }
  }
  // Pass by pass, 52 ms apart.
  EXPECT_NEAR(one, fade.hitOne, 0.1);
  EXPECT_NEAR(zero, fade.hitZero, 0.1);
  EXPECT_EQ(Channels()[newIndex].fadeLevel, 1.0f);
  EXPECT_EQ(Channels()[newIndex].fadeRate, 0.0f);
  EXPECT_EQ(ZAXO_GetChannelState(id), 1);

  // The envelope: old (left) at full level while its level falls from 2.3 to 1, then down to silence; new
  // (right) from silence up to full level.
  const std::vector<int16_t> out = CaptureFrom(switchFrame);
  const auto level = [&](double seconds, int side) {
    const size_t frame = static_cast<size_t>(seconds * 44100);
    double peak = 0;
    for (size_t i = frame; i < frame + 2000 && 2 * i + 1 < out.size(); ++i)
      peak = std::max(peak, std::fabs(static_cast<double>(out[2 * i + side])));
    return peak;
  };
  const double full = 10999;
  EXPECT_NEAR(level(0.01, 1), 0, 1);  // silent until the first pass
  EXPECT_NEAR(level(fade.hitOne + 0.2, 1), full, 2);
  EXPECT_NEAR(level(fade.hitZero - fade.hitOne - 0.4, 0), full, 2);
  EXPECT_LT(level(fade.hitZero - 0.25 * fade.hitOne, 0), full * 0.8);
  EXPECT_NEAR(level(fade.hitZero + 0.2, 0), 0, 1);
}

INSTANTIATE_TEST_SUITE_P(Transitions, ZaxoFade,
                         testing::Values(FadeCase{TRANS_FADE, 1.0, 2.3}, FadeCase{TRANS_SLOW_FADE, 5.0, 11.5},
                                         FadeCase{TRANS_SLOW_FADE | TRANS_FADE | TRANS_SYNC, 5.0, 11.5}));

TEST_F(ZaxoStream, SyncStartsTheNewMusicAtTheOldPosition) {
  Sample* a = Ramp("A", 44100 * 3, 0, 0);
  Sample* b = Ramp("B", 44100 * 3, 0, 1);
  Sample* first = Dynamic("first", {a});
  Sample* second = Dynamic("second", {b});
  const int id = ZAXO_PlaySample(first, 1.0f, 0.0f, 0);
  Advance(700);
  Channel* old = FindChannel(id);
  const int32_t readPos = old->readPos;
  const int32_t played = old->played;
  ASSERT_GT(readPos, 0);
  ZAXO_DynSwitchSample(id, second, 0, TRANS_FADE | TRANS_SYNC);
  Channel* fresh = FindChannel(id);
  ASSERT_NE(fresh, old);
  EXPECT_EQ(fresh->played, played);
  // Its first fill took half a buffer from the old channel's byte offset.
  EXPECT_EQ(fresh->readPos, readPos + fresh->bufferBytes / 2);
}

TEST_F(ZaxoStream, SyncOntoAStreamedFirstSegmentSeeksItsDecoder) {
  const std::string path = dir_.File("sync.ogg");
  KBZ_NEEDS_OGGENC();
  ASSERT_TRUE(EncodeOgg(path, ToneSamples(44100 * 3, 2, 44100, 250.0, 8000.0), 2, 44100))
      << "oggenc failed (scripts/install-deps.sh installs it, with vorbis-tools)";
  Sample* streamed = ZAXO_LoadSample(path.c_str(), LOAD_STREAM);
  Sample* a = Ramp("A", 44100 * 3, 0, 0);
  Sample* first = Dynamic("first", {a});
  Sample* second = Dynamic("second", {streamed});
  const int id = ZAXO_PlaySample(first, 1.0f, 0.0f, 0);
  Advance(700);
  const int32_t readPos = FindChannel(id)->readPos;
  ZAXO_DynSwitchSample(id, second, 0, TRANS_FADE | TRANS_SYNC);
  Channel* fresh = FindChannel(id);
  ASSERT_NE(fresh->decoder, nullptr);
  EXPECT_EQ(TellChannelStream(fresh), readPos + fresh->bufferBytes / 2);
}

}  // namespace
}  // namespace kbz::test
