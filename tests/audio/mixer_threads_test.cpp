// The mixer under real threads: the SDL2 device on its file-writing driver (a real audio callback thread) and
// the feeding thread on the real clock, while the main thread plays, stops, changes volumes, switches music
// and starts and shuts the mixer down again. Under ThreadSanitizer every shared access is checked; the test
// asserts nothing about timing, so its verdict is the sanitizer's. The control commits a real race on the
// mixer's state, which ThreadSanitizer must report (label "sanitizer-control").
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "audio/zaxo.h"
#include "audio/zaxo_internal.h"
#include "platform/backend.h"
#include "support/run_host.h"

namespace kbz::test {
namespace {

using namespace zaxo;

std::atomic<int> g_lines{0};
int CountLine(const char*) {
  g_lines.fetch_add(1);
  return 0;
}

// A PCM sample of noise whose data the mixer owns (freed by its shutdown).
Sample* Noise(const char* name, int32_t channels, int32_t rate, size_t frames) {
  Sample* s = ZAXO_LoadSample(name, LOAD_NULL);
  s->type = SAMPLE_PCM;
  s->channels = channels;
  s->bits = 16;
  s->rate = rate;
  const size_t bytes = frames * static_cast<size_t>(channels) * 2;
  s->dataBytes = static_cast<int32_t>(bytes);
  s->data = static_cast<uint8_t*>(std::malloc(bytes));
  uint32_t state = static_cast<uint32_t>(frames);
  for (size_t i = 0; i < bytes; ++i) {
    state = state * 1664525u + 1013904223u;
    s->data[i] = static_cast<uint8_t>(state >> 24);
  }
  return s;
}

// A dynamic sample of two segments.
Sample* Dynamic(const char* name, Sample* a, Sample* b) {
  Sample* s = ZAXO_LoadSample(name, LOAD_NULL);
  s->type = SAMPLE_DYNAMIC;
  s->channels = a->channels;
  s->rate = a->rate;
  s->segments[0] = a;
  s->segments[1] = b;
  s->segmentCount = 2;
  return s;
}

class MixerThreads : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", dir_.File("out.raw").c_str(), 1);
    platform::BackendOptions options;
    std::string error;
    backend_ = platform::CreateBackend(options, &error);
    ASSERT_TRUE(backend_) << error;
    ZAXO_UsePlatform(&backend_->clock(), backend_->soundDevice(), &backend_->periodic());
    ZAXO_SetLogCallback(CountLine);
  }
  void TearDown() override {
    ZAXO_ShutdownAudio();
    ZAXO_SetLogCallback(nullptr);
    ZAXO_UsePlatform(nullptr, nullptr, nullptr);
    backend_.reset();
  }
  // Lets the feeding thread run a few passes (it sleeps 52 ms between them).
  static void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(6)); }

  TempDir dir_;
  std::unique_ptr<platform::Backend> backend_;
};

TEST_F(MixerThreads, TheMainThreadHammersTheMixerWhileTheFeederRuns) {
  for (int cycle = 0; cycle < 6; ++cycle) {
    // Started again while the previous start's feeding thread still runs, or after a shutdown.
    if (cycle == 3) ZAXO_ShutdownAudio();
    const int rate = cycle % 2 == 0 ? 44100 : 22050;
    ASSERT_TRUE(ZAXO_InitAudio(rate, 8 + cycle, 0));
    Sample* mono = Noise("mono", 1, rate, 3000);
    Sample* stereo = Noise("stereo", 2, rate, 5000);
    Sample* segA = Noise("segment a", 2, rate, 4000);
    Sample* segB = Noise("segment b", 2, rate, 2500);
    Sample* music = Dynamic("music", segA, segB);
    Sample* other = Dynamic("other music", segB, segA);
    int musicId = ZAXO_PlaySample(music, 0.8f, 0.0f, PLAY_LOOP);
    std::vector<int> ids;
    for (int step = 0; step < 24; ++step) {
      ids.push_back(ZAXO_PlaySample(mono, 0.3f + 0.02f * step, -0.5f, step % 3 == 0 ? PLAY_LOOP : 0));
      ids.push_back(ZAXO_PlaySample(stereo, 0.9f, 0.4f, 0));
      for (int id : ids) {
        ZAXO_SetVolume(id, 0.1f * (step % 10));
        ZAXO_SetPan(id, step % 2 == 0 ? -0.3f : 0.7f);
        ZAXO_SetFrequency(id, 0.75f + 0.05f * (step % 8));
        ZAXO_GetChannelState(id);
      }
      ZAXO_SetMasterVolume(step % 4 == 0 ? 0.5f : 1.0f);
      if (step % 5 == 0) ZAXO_SetPaused(ids[ids.size() / 2], step % 10 == 0);
      if (step % 6 == 0) ZAXO_SetActive(step % 12 != 0);
      if (step % 7 == 0) {
        const int transitions[] = {TRANS_CUT, TRANS_FADE, TRANS_FADE | TRANS_SYNC};
        ZAXO_DynSwitchSample(musicId, step % 14 == 0 ? other : music, 1, transitions[(step / 7) % 3]);
        musicId = ZAXO_PlaySample(step % 14 == 0 ? other : music, 0.8f, 0.0f, PLAY_LOOP);
      }
      if (step % 4 == 3) {
        ZAXO_StopChannel(ids.front());
        ids.erase(ids.begin());
      }
      if (step == 20) ZAXO_StopChannel(-1);
      Pause();
    }
    ZAXO_SetActive(true);
  }
  ZAXO_ShutdownAudio();
  EXPECT_GT(g_lines.load(), 0);
}

// The control: the main thread writes a field the feeding thread reads while it refills, without the lock.
TEST_F(MixerThreads, ControlAnUnguardedWriteIsReported) {
  if (std::getenv("KBZ_RACE_CONTROL") == nullptr) GTEST_SKIP() << "run by the ThreadSanitizer build's control";
  ASSERT_TRUE(ZAXO_InitAudio(44100, 8, 0));
  Sample* mono = Noise("mono", 1, 44100, 30000);
  ASSERT_NE(ZAXO_PlaySample(mono, 1.0f, 0.0f, PLAY_LOOP), 0);
  volatile int32_t* bytes = &Mixer().channelBufferBytes;
  for (int i = 0; i < 100; ++i) {
    *bytes = *bytes;
    Pause();
  }
  std::printf("continued after the fault\n");
}

}  // namespace
}  // namespace kbz::test
