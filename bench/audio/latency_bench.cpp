// The latency from ZAXO_PlaySample to the first output sample through the SDL2 backend with its default
// 512-frame period: the time until the audio callback has mixed the first frames of the new sound (the
// buffer's play cursor leaves 0). Runs SDL's file-writing audio driver, which paces its callbacks in real
// time, unless SDL_AUDIODRIVER names another one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "audio/zaxo.h"
#include "audio/zaxo_internal.h"
#include "platform/backend.h"

int main(int argc, char** argv) {
  using namespace kbz;
  using Clock = std::chrono::steady_clock;
  benchmark::Initialize(&argc, argv);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "disk", 0);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
  platform::BackendOptions options;
  std::string error;
  std::unique_ptr<platform::Backend> backend = platform::CreateBackend(options, &error);
  if (!backend) {
    std::printf("SDL2 backend not available: %s\n", error.c_str());
    return 0;
  }
  auto mixerState = std::make_unique<zaxo::AudioState>();  // the mixer's state, linked for the measurement
  LinkAudio(*mixerState, {&backend->clock(), backend->soundDevice(), &backend->periodic()});
  zaxo::ZAXO_SetLogCallback(nullptr);
  if (!zaxo::ZAXO_InitAudio(44100, 16, 0)) {
    std::printf("no audio device\n");
    return 0;
  }
  std::vector<int16_t> data(44100, 8000);
  Sample* s = zaxo::ZAXO_LoadSample("click", LOAD_NULL);
  s->type = SAMPLE_PCM;
  s->channels = 1;
  s->bits = 16;
  s->rate = 44100;
  s->dataBytes = static_cast<int32_t>(data.size() * 2);
  s->data = static_cast<uint8_t*>(std::malloc(data.size() * 2));
  std::memcpy(s->data, data.data(), data.size() * 2);

  std::vector<double> latencies;
  uint32_t state = 1;
  for (int trial = 0; trial < 60; ++trial) {
    state = state * 1664525u + 1013904223u;
    std::this_thread::sleep_for(std::chrono::microseconds(3000 + state % 9000));  // a random phase
    const Clock::time_point start = Clock::now();
    const int id = zaxo::ZAXO_PlaySample(s, 1.0f, 0.0f, 0);
    platform::SoundBuffer* buffer = zaxo::FindChannel(id)->buffer;
    uint32_t play = 0;
    while (play == 0 && Clock::now() - start < std::chrono::milliseconds(500)) {
      buffer->GetCurrentPosition(&play, nullptr);
      if (play == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    zaxo::ZAXO_StopChannel(id);
  }
  zaxo::ZAXO_ShutdownAudio();
  UnlinkAudio();
  std::sort(latencies.begin(), latencies.end());
  double sum = 0;
  for (double l : latencies) sum += l;
  std::printf(
      "ZAXO_PlaySample to the first mixed frame, SDL2 backend, %d-frame period (%.1f ms at 44100 Hz), %zu plays: "
      "mean %.2f ms, median %.2f ms, max %.2f ms (driver %s)\n",
      options.audioPeriodFrames, options.audioPeriodFrames * 1000.0 / 44100, latencies.size(), sum / latencies.size(),
      latencies[latencies.size() / 2], latencies.back(), std::getenv("SDL_AUDIODRIVER"));
  return 0;
}
