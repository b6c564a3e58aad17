// The sound device's mix against OpenAL Soft's loopback device on the same workload: looping buffers with
// resampling, volumes and pans, rendered in 512-frame periods into 60 s of 44100 Hz 16-bit stereo. Both are
// timed by the rendering thread's CPU time, interleaved round by round in one process; the ratios are printed.
// The Windows build (no mingw OpenAL Soft) runs the device's mix and its error report only.
#ifndef _WIN32
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#endif
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "bench/common/bench_report.h"
#include "bench_util.h"
#include "platform/common/software_sound_device.h"
#include "platform/common/sound_mix.h"
#include "platform/cpu_features.h"

namespace kbz::bench {
namespace {

constexpr int kOutputRate = 44100;
constexpr int kPeriod = 512;
constexpr int kSeconds = 60;

// One looping buffer, handed in the same form to both mixers so that they render the same
// workload.
struct Voice {
  int channels;
  int rate;
  // Playback rate multiplier: OursMixer sets the buffer frequency to rate * factor, OpenAlMixer
  // uses it as AL_PITCH.
  double factor;
  // OpenAlMixer turns it into a gain of 10^(volume/2000), so -600 gives about 0.501.
  int volume;  // hundredths of a decibel
  int pan;     // hundredths of a decibel
  // Interleaved 16-bit frames, channels values per frame.
  std::vector<int16_t> samples;
};

// 32 buffers per group: 24 mono (half at 22050 Hz, half at 44100 Hz) with factors from 0.8 to 1.3, and 8 stereo
// at 44100 Hz; every buffer has its own volume and pan.
std::vector<Voice> Workload(int groups) {
  std::vector<Voice> voices;
  // A fixed seed, so every call, and so every round and every mixer, builds exactly the same
  // voices.
  uint32_t state = 99;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    // The low bits of this 32-bit linear congruential generator repeat quickly, so they are
    // dropped.
    return state >> 8;
  };
  for (int g = 0; g < groups; ++g) {
    for (int i = 0; i < 32; ++i) {
      Voice v;
      const bool mono = i < 24;
      v.channels = mono ? 1 : 2;
      // Even mono indices run at 22050 Hz, giving 12 mono voices at each rate.
      v.rate = (mono && i % 2 == 0) ? 22050 : 44100;
      // Spread linearly over the 24 mono voices: i = 0 gives 0.8 and i = 23 gives 1.3.
      v.factor = mono ? 0.8 + 0.5 * i / 23.0 : 1.0;
      // Attenuation from 0 down to -11.99 dB.
      v.volume = -static_cast<int>(next() % 1200);
      // Pan from -30.00 dB to +30.00 dB.
      v.pan = static_cast<int>(next() % 6001) - 3000;
      // At least one second plus up to 19999 frames, so the loops are of different lengths and
      // wrap at different points.
      const size_t frames = static_cast<size_t>(v.rate) + next() % 20000;
      v.samples.resize(frames * v.channels);
      // Tones from 110 Hz to 770 Hz; each stereo channel is shifted in phase by c radians, and the
      // added noise of up to ±1000 keeps the peak within int16.
      const double hz = 110.0 * (1 + i % 7);
      for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < v.channels; ++c)
          v.samples[f * v.channels + c] =
              static_cast<int16_t>(8000.0 * std::sin(2 * std::numbers::pi * hz * f / v.rate + c) +
                                   static_cast<double>(next() % 2000) - 1000.0);
      voices.push_back(std::move(v));
    }
  }
  return voices;
}

// The software device with no output of its own: the benchmark calls Render.
class BenchDevice : public platform::SoftwareSoundDevice {
 public:
  // Close also runs when a benchmark leaves early.
  ~BenchDevice() override { Close(); }

 protected:
  // These overrides give the device no real output, so nothing renders unless the caller invokes
  // Render.
  platform::Result OpenOutputDevice() override { return platform::Ok; }
  platform::Result StartOutput(int32_t) override { return platform::Ok; }
  void StopOutput() override {}
};

class OursMixer {
 public:
  // Open, SetCooperativeLevel and SetOutputFormat come before any CreateBuffer, in the same order
  // ReportError uses.
  explicit OursMixer(const std::vector<Voice>& voices) {
    device_.Open();
    device_.SetCooperativeLevel();
    device_.SetOutputFormat(kOutputRate);
    for (const Voice& v : voices) {
      platform::SoundBuffer* b = nullptr;
      // Size in bytes: two bytes per 16-bit sample.
      device_.CreateBuffer({v.channels, v.rate, static_cast<uint32_t>(v.samples.size() * 2)}, &b);
      uint8_t* data = nullptr;
      uint32_t bytes = 0;
      b->Lock(&data, &bytes);
      std::memcpy(data, v.samples.data(), bytes);
      b->Unlock(data, bytes);
      // Truncated to whole hertz; for example, 22050 * 0.8 gives 17640.
      b->SetFrequency(static_cast<uint32_t>(v.rate * v.factor));
      b->SetVolume(v.volume);
      b->SetPan(v.pan);
      // Looping play, matching AL_LOOPING on the OpenAL side, so neither mixer runs out of input
      // during the 60 s.
      b->Play(true);
    }
  }
  void Render(int16_t* out, int frames) { device_.Render(out, static_cast<uint32_t>(frames)); }

 private:
  BenchDevice device_;
};

#ifndef _WIN32
class OpenAlMixer {
 public:
  explicit OpenAlMixer(const std::vector<Voice>& voices) {
    // The loopback entry points are fetched at run time; if either is absent, context_ stays null
    // and ok() reports false.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    render_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (open == nullptr || render_ == nullptr) return;
    device_ = open(nullptr);
    // Stereo 16-bit output at 44100 Hz, the same format the software device renders.
    const ALCint attributes[] = {
        ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_FREQUENCY, kOutputRate, 0};
    context_ = alcCreateContext(device_, attributes);
    alcMakeContextCurrent(context_);
    ALint linear = -1;
    // Picks the last resampler whose name contains "inear", so the comparison uses linear
    // interpolation where one is offered; otherwise the default is kept and reported.
    if (alIsExtensionPresent("AL_SOFT_source_resampler")) {
      const ALint count = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
      auto name = reinterpret_cast<const ALchar* (*)(ALenum, ALsizei)>(alGetProcAddress("alGetStringiSOFT"));
      for (ALint i = 0; i < count && name != nullptr; ++i)
        if (std::strstr(name(AL_RESAMPLER_NAME_SOFT, i), "inear") != nullptr) linear = i;
      const ALint fallback = alGetInteger(AL_DEFAULT_RESAMPLER_SOFT);
      if (name != nullptr) {
        resampler_ = name(AL_RESAMPLER_NAME_SOFT, linear >= 0 ? linear : fallback);
        default_ = name(AL_RESAMPLER_NAME_SOFT, fallback);
      }
    }
    for (const Voice& v : voices) {
      ALuint buffer = 0;
      ALuint source = 0;
      alGenBuffers(1, &buffer);
      alBufferData(buffer, v.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, v.samples.data(),
                   static_cast<ALsizei>(v.samples.size() * 2), v.rate);
      alGenSources(1, &source);
      alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
      alSourcei(source, AL_LOOPING, AL_TRUE);
      alSourcef(source, AL_PITCH, static_cast<ALfloat>(v.factor));
      alSourcef(source, AL_GAIN, static_cast<ALfloat>(std::pow(10.0, v.volume / 2000.0)));
      // Pan by placing the source on a unit circle in front of the listener.
      const float x = static_cast<float>(v.pan) / 10000.0f;
      alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(source, AL_POSITION, x, 0.0f, -std::sqrt(1.0f - x * x));
      // Only set when a linear resampler was found; otherwise the source keeps the default one.
      if (linear >= 0) alSourcei(source, AL_SOURCE_RESAMPLER_SOFT, linear);
      alSourcePlay(source);
      buffers_.push_back(buffer);
      sources_.push_back(source);
    }
  }
  ~OpenAlMixer() {
    // When setup failed there is nothing to release.
    if (context_ == nullptr) return;
    alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
    alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
  }
  bool ok() const { return context_ != nullptr; }
  const char* resampler() const { return resampler_; }
  const char* defaultResampler() const { return default_; }
  // Writes frames interleaved stereo shorts into out.
  void Render(int16_t* out, int frames) { render_(device_, out, frames); }

 private:
  LPALCRENDERSAMPLESSOFT render_ = nullptr;
  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  const char* resampler_ = "unknown";
  const char* default_ = "unknown";
  std::vector<ALuint> buffers_;
  std::vector<ALuint> sources_;
};

// Renders seconds of output in periods and returns the thread CPU time it took.
template <typename Mixer>
double Time(Mixer& mixer, int seconds) {
  // One period of interleaved stereo output, reused for every call.
  std::vector<int16_t> out(2 * kPeriod);
  // For 60 s this gives 2646000 / 512 = 5167 periods with the remainder dropped, just under 60 s
  // of output.
  const long periods = static_cast<long>(seconds) * kOutputRate / kPeriod;
  const double start = ThreadSeconds();
  for (long p = 0; p < periods; ++p) mixer.Render(out.data(), kPeriod);
  // Keeps the rendered data observable so the render loop is not optimized away.
  benchmark::DoNotOptimize(out.data());
  return ThreadSeconds() - start;
}

// Each of the 5 rounds times our mix at the detected level, then OpenAL Soft, then our scalar
// path, so slow drift affects all three alike. The figures reported are the fastest round and the
// median, with OpenAL time divided by our time as the ratio.
void Compare(int groups) {
  const std::vector<Voice> voices = Workload(groups);
  std::vector<double> ours;
  std::vector<double> scalar;
  std::vector<double> openal;
  const char* resampler = "";
  const char* defaultResampler = "";
  for (int round = 0; round < 5; ++round) {
    {
      // Drops any forced level so that the detected level is measured.
      platform::ReleaseCpuLevelForTesting();
      OursMixer mixer(voices);
      ours.push_back(Time(mixer, kSeconds));
    }
    {
      OpenAlMixer mixer(voices);
      if (!mixer.ok()) {
        std::printf("OpenAL Soft loopback device not available\n");
        // The check runs in the first round, so nothing is printed for this group count.
        return;
      }
      resampler = mixer.resampler();
      defaultResampler = mixer.defaultResampler();
      openal.push_back(Time(mixer, kSeconds));
    }
    {
      // Forced only for this block and released before the next round's default run.
      platform::ForceCpuLevelForTesting(platform::CpuLevel::Scalar);
      OursMixer mixer(voices);
      scalar.push_back(Time(mixer, kSeconds));
      platform::ReleaseCpuLevelForTesting();
    }
  }
  // Summarise sorts its own copy, so fastest is the minimum and median is the middle of 5.
  const Rounds o = Summarise(ours);
  const Rounds s = Summarise(scalar);
  const Rounds a = Summarise(openal);
  // The share of one core is the fastest CPU time over the 60 s rendered; for example, 30 ms gives
  // 0.050 %.
  std::printf(
      "%3d buffers, %d s at %d Hz: device mix %.1f ms (%.3f %% of one core), scalar path %.1f ms, OpenAL Soft (%s "
      "resampler, default %s) %.1f ms; ratio %.2fx (median %.2fx), scalar %.2fx (median %.2fx); target >= 4x %s\n",
      32 * groups, kSeconds, kOutputRate, o.fastest * 1e3, 100.0 * o.fastest / kSeconds, s.fastest * 1e3, resampler,
      defaultResampler, a.fastest * 1e3, a.fastest / o.fastest, a.median / o.median, a.fastest / s.fastest,
      a.median / s.median, Verdict(a.fastest / o.fastest, 4.0));
}

#endif

// The error of the device's output against the exact product x * 10^(dB/20) for one mono voice at the output
// rate: every attenuation from -0.01 dB to -60 dB in steps of 0.13 dB, each with a pan of 0 and of 3.7 dB, over
// 8192 frames of full-range noise (the extremes included). Prints the largest error and the mean (the bias), in
// 16-bit steps (LSB), for each level.
void ReportError() {
  constexpr uint32_t kFrames = 8192;
  std::vector<int16_t> noise(kFrames);
  uint32_t state = 2024;
  for (int16_t& s : noise) {
    state = state * 1664525u + 1013904223u;
    // The high 16 bits of the generator give full-range signed noise.
    s = static_cast<int16_t>(state >> 16);
  }
  // Forces both extremes into the input so that clipping and rounding at the limits are measured.
  noise[0] = INT16_MIN;
  noise[1] = INT16_MAX;
  // Each available level is forced in turn and measured separately.
  for (platform::SoundMixLevel level : {platform::SoundMixLevel::Scalar, platform::SoundMixLevel::Avx2}) {
    if (!platform::SoundMixLevelAvailable(level)) continue;
    platform::ForceCpuLevelForTesting(level == platform::SoundMixLevel::Avx2 ? platform::CpuLevel::Avx2
                                                                             : platform::CpuLevel::Scalar);
    double worst = 0.0;
    double sum = 0.0;
    long count = 0;
    // Runs from -1 to -5994 in steps of 13, that is 462 levels, each with two pans.
    for (int volume = -1; volume >= -6000; volume -= 13) {
      for (int pan : {0, 370}) {
        // A fresh device for each case, so no state carries over between cases.
        BenchDevice device;
        device.Open();
        device.SetCooperativeLevel();
        device.SetOutputFormat(kOutputRate);
        platform::SoundBuffer* b = nullptr;
        device.CreateBuffer({1, kOutputRate, kFrames * 2}, &b);
        uint8_t* data = nullptr;
        uint32_t bytes = 0;
        b->Lock(&data, &bytes);
        std::memcpy(data, noise.data(), bytes);
        b->Unlock(data, bytes);
        b->SetVolume(volume);
        b->SetPan(pan);
        // One-shot play of a buffer exactly as long as the render, so all 8192 frames are
        // compared.
        b->Play(false);
        std::vector<int16_t> out(2 * kFrames);
        device.Render(out.data(), kFrames);
        // The pan attenuates only the left side here: for volume -600 and pan 370, the left gain
        // is 10^(-970/2000) ≈ 0.327 and the right 10^(-600/2000) ≈ 0.501.
        const double gains[2] = {std::pow(10.0, (volume - pan) / 2000.0), std::pow(10.0, volume / 2000.0)};
        for (uint32_t n = 0; n < kFrames; ++n) {
          for (int side = 0; side < 2; ++side) {
            // Error in output steps; the signed sum gives the bias and the absolute maximum gives
            // the worst case.
            const double e = out[2 * n + side] - noise[n] * gains[side];
            worst = std::max(worst, std::fabs(e));
            sum += e;
            ++count;
          }
        }
      }
    }
    std::printf("single voice at the output rate, %s path: largest error %.3f LSB, mean error %+.3f LSB\n",
                level == platform::SoundMixLevel::Avx2 ? "avx2" : "scalar", worst, sum / static_cast<double>(count));
  }
  platform::ReleaseCpuLevelForTesting();
}

void BM_DeviceMix(benchmark::State& state) {
  // range(0) is the number of 32-voice groups; a nonzero range(1) forces the scalar path for this
  // run.
  if (state.range(1) != 0) platform::ForceCpuLevelForTesting(platform::CpuLevel::Scalar);
  OursMixer mixer(Workload(static_cast<int>(state.range(0))));
  std::vector<int16_t> out(2 * kPeriod);
  for (auto _ : state) {
    // 44100 / 512 = 86 periods, that is 44032 frames, a little under the one second the label
    // names.
    for (int p = 0; p < kOutputRate / kPeriod; ++p) mixer.Render(out.data(), kPeriod);
    benchmark::DoNotOptimize(out.data());
  }
  platform::ReleaseCpuLevelForTesting();
  state.SetLabel("one second of output");
}
// Two workload sizes at the detected level, and one group on the scalar path.
BENCHMARK(BM_DeviceMix)->Args({1, 0})->Args({2, 0})->Args({1, 1})->ArgNames({"groups_of_32", "scalar"});

#ifndef _WIN32
void BM_OpenAlLoopback(benchmark::State& state) {
  OpenAlMixer mixer(Workload(static_cast<int>(state.range(0))));
  std::vector<int16_t> out(2 * kPeriod);
  for (auto _ : state) {
    for (int p = 0; p < kOutputRate / kPeriod; ++p) mixer.Render(out.data(), kPeriod);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel("one second of output");
}
BENCHMARK(BM_OpenAlLoopback)->Arg(1)->Arg(2)->ArgNames({"groups_of_32"});
#endif

}  // namespace
}  // namespace kbz::bench

// The interleaved comparison and the error report print before the registered benchmarks run.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
#ifndef _WIN32
  std::printf("Interleaved comparison, fastest of 5 rounds with the median beside, thread CPU time (level: %s):\n",
              kbz::platform::SoundMixLevelInUse() == kbz::platform::SoundMixLevel::Avx2 ? "avx2" : "scalar");
  kbz::bench::Compare(1);
  kbz::bench::Compare(2);
#endif
  kbz::bench::ReportError();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
