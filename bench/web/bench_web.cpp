// The per-frame figures compared between the web build (run with node) and the native build: presenting a
// 640 x 480 frame (the 32-bit conversion to the screen's format), a full-screen per-pixel alpha blend (a 640 x 480
// bitmap with alpha drawn over the frame), and the sound device's mix of 32 voices for one 16 ms block. Each is
// timed with the steady clock, the fastest of 7 rounds; the same source is built for both, so no Google Benchmark
// (which the web build does not have).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

#include "kebzo/bitmap.h"
#include "platform/common/software_sound_device.h"
#include "platform/cpu_features.h"
#include "render/blitters.h"
#include "render/draw_state.h"
#include "render/render.h"
#include "video/pixel_convert.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kRate = 44100;
constexpr int kBlockFrames = kRate * 16 / 1000;  // 705: one 16 ms block

volatile uint32_t g_sink = 0;

// Microseconds per call of work(): the fastest of 7 rounds of `calls` calls.
template <typename Work>
double Time(int calls, Work work) {
  double best = 1e300;
  for (int round = 0; round < 7; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) work();
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / calls);
  }
  return best;
}

uint32_t Next(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

double Present() {
  std::vector<uint32_t> frame(size_t{kWidth} * kHeight);
  std::vector<uint8_t> surface(size_t{kWidth} * kHeight * 4);
  uint32_t state = 7;
  for (uint32_t& p : frame) p = Next(state);
  return Time(200, [&] {
    kbz::ConvertFrame(32, frame.data(), kWidth, kHeight, surface.data(), kWidth * 4);
    g_sink = g_sink + surface[Next(state) % surface.size()];
  });
}

double Blend() {
  std::vector<uint32_t> destPixels(size_t{kWidth} * kHeight);
  std::vector<uint32_t> sourcePixels(size_t{kWidth} * kHeight);
  uint32_t state = 1;
  for (size_t i = 0; i < destPixels.size(); ++i)
    destPixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  // Colour channels never above alpha; alpha uniform, so no opaque or transparent shortcut applies often.
  for (uint32_t& p : sourcePixels) {
    const uint32_t a = Next(state) & 0xFF;
    const uint32_t r = Next(state) % (a + 1), g = Next(state) % (a + 1), b = Next(state) % (a + 1);
    p = a << 24 | r << 16 | g << 8 | b;
  }
  Bitmap dest{};
  dest.width = kWidth;
  dest.height = kHeight;
  dest.pixels = destPixels.data();
  Bitmap source{};
  source.width = kWidth;
  source.height = kHeight;
  source.hasAlpha = 1;
  source.pixels = sourcePixels.data();
  kbz::InstallBlittersFor(kbz::kFeaturePackedInteger);
  kbz::SelectFrameBufferTarget(&dest);
  kbz::SetBlendMode(2, 4);
  kbz::SetAlpha(1.0f);
  return Time(100, [&] {
    kbz::DrawBitmap(&source, 0, 0);
    g_sink = g_sink + destPixels[Next(state) % destPixels.size()];
  });
}

// The software device with no output of its own: the figure calls Render.
class FigureDevice : public kbz::platform::SoftwareSoundDevice {
 public:
  ~FigureDevice() override { Close(); }

 protected:
  kbz::platform::Result OpenOutputDevice() override { return kbz::platform::Ok; }
  kbz::platform::Result StartOutput(int32_t) override { return kbz::platform::Ok; }
  void StopOutput() override {}
};

// 32 looping voices (24 mono resampled, 8 stereo), with volumes and pans: the mixing benchmark's workload.
double Mix() {
  FigureDevice device;
  device.Open();
  device.SetCooperativeLevel();
  device.SetOutputFormat(kRate);
  uint32_t state = 99;
  for (int i = 0; i < 32; ++i) {
    const bool mono = i < 24;
    const int channels = mono ? 1 : 2;
    const int rate = (mono && i % 2 == 0) ? 22050 : 44100;
    const double factor = mono ? 0.8 + 0.5 * i / 23.0 : 1.0;
    const size_t frames = static_cast<size_t>(rate) + Next(state) % 20000;
    std::vector<int16_t> samples(frames * channels);
    const double hz = 110.0 * (1 + i % 7);
    for (size_t f = 0; f < frames; ++f)
      for (int c = 0; c < channels; ++c)
        samples[f * channels + c] = static_cast<int16_t>(8000.0 * std::sin(2 * std::numbers::pi * hz * f / rate + c));
    kbz::platform::SoundBuffer* buffer = nullptr;
    device.CreateBuffer({channels, rate, static_cast<uint32_t>(samples.size() * 2)}, &buffer);
    uint8_t* data = nullptr;
    uint32_t bytes = 0;
    buffer->Lock(&data, &bytes);
    std::memcpy(data, samples.data(), bytes);
    buffer->Unlock(data, bytes);
    buffer->SetFrequency(static_cast<uint32_t>(rate * factor));
    buffer->SetVolume(-static_cast<int>(Next(state) % 1200));
    buffer->SetPan(static_cast<int>(Next(state) % 6001) - 3000);
    buffer->Play(true);
  }
  std::vector<int16_t> out(2 * kBlockFrames);
  return Time(200, [&] {
    device.Render(out.data(), kBlockFrames);
    g_sink = g_sink + static_cast<uint16_t>(out[Next(state) % out.size()]);
  });
}

}  // namespace

int main() {
  // Every vector level the processor has, from the portable code up (the web build has the portable code only,
  // compiled for WebAssembly's 128-bit SIMD).
  for (kbz::platform::CpuLevel level : kbz::platform::kCpuLevels) {
    if (level > kbz::platform::DetectedCpuLevel()) break;
    kbz::platform::ForceCpuLevelForTesting(level);
    const char* name = kbz::platform::CpuLevelName(level);
    std::printf("present 640x480 32-bit, %s: %.1f us per frame\n", name, Present());
    if (kbz::CurrentBlitLevel() == level)
      std::printf("alpha blend 640x480 full screen, %s: %.1f us per frame\n", name, Blend());
    std::printf("mix 32 voices, one 16 ms block, %s: %.1f us per block\n", name, Mix());
    kbz::platform::ReleaseCpuLevelForTesting();
  }
  return 0;
}
