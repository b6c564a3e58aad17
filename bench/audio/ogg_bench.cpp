// Ogg Vorbis in the mixer: loading a 60 s file decoded whole against libvorbisfile decoding the same file on
// its own (the loader's overhead), and the refills of 32 channels playing streamed Ogg as a share of one core.
// Times are the calling thread's CPU time; the loads are interleaved round by round.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio/zaxo.h"
#include "audio/zaxo_internal.h"
#include "bench/common/bench_report.h"
#include "bench_util.h"
#include "platform/backend.h"
#include "platform/clock.h"

namespace kbz::bench {
namespace {

void PutLe(FILE* f, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}

// Encodes seconds of music-like sound (a chord with noise) with oggenc; empty path when it failed.
std::string MakeOgg(const std::string& dir, const char* name, int seconds, int channels) {
  const std::string wav = dir + "/" + name + ".wav";
  const std::string ogg = dir + "/" + name + ".ogg";
  FILE* f = std::fopen(wav.c_str(), "wb");
  if (f == nullptr) return "";
  const uint32_t frames = static_cast<uint32_t>(seconds) * 44100;
  const uint32_t bytes = frames * 2 * static_cast<uint32_t>(channels);
  std::fwrite("RIFF", 1, 4, f);
  PutLe(f, 36 + bytes, 4);
  std::fwrite("WAVEfmt ", 1, 8, f);
  PutLe(f, 16, 4);
  PutLe(f, 1, 2);
  PutLe(f, static_cast<uint32_t>(channels), 2);
  PutLe(f, 44100, 4);
  PutLe(f, 44100 * 2 * static_cast<uint32_t>(channels), 4);
  PutLe(f, 2 * static_cast<uint32_t>(channels), 2);
  PutLe(f, 16, 2);
  std::fwrite("data", 1, 4, f);
  PutLe(f, bytes, 4);
  uint32_t state = 7;
  for (uint32_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      state = state * 1664525u + 1013904223u;
      const double t = i / 44100.0;
      const double v = 6000 * std::sin(2 * M_PI * 220 * t) + 4000 * std::sin(2 * M_PI * 277 * t + c) +
                       3000 * std::sin(2 * M_PI * 330 * t) + static_cast<double>(state >> 20) - 2048;
      PutLe(f, static_cast<uint32_t>(static_cast<int16_t>(v)), 2);
    }
  }
  std::fclose(f);
  const std::string command = "oggenc -Q -q 4 -o '" + ogg + "' '" + wav + "'";
  const int status = std::system(command.c_str());
  unlink(wav.c_str());
  return status == 0 ? ogg : "";
}

// libvorbisfile alone: open the file, decode it whole into one block.
double DecodeAlone(const std::string& path) {
  const double start = ThreadSeconds();
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) return 0;
  const int64_t bytes = ov_pcm_total(&vf, -1) * 2 * ov_info(&vf, -1)->channels;
  std::vector<char> pcm(static_cast<size_t>(bytes));
  int64_t got = 0;
  int bitstream = 0;
  while (got < bytes) {
    const long r =
        ov_read(&vf, pcm.data() + got, static_cast<int>(std::min<int64_t>(bytes - got, 65536)), 0, 2, 1, &bitstream);
    if (r <= 0) break;
    got += r;
  }
  ov_clear(&vf);
  benchmark::DoNotOptimize(pcm.data());
  return ThreadSeconds() - start;
}

double LoadThroughMixer(const std::string& path) {
  const double start = ThreadSeconds();
  Sample* s = zaxo::ZAXO_LoadSample(path.c_str(), LOAD_DECODE);
  benchmark::DoNotOptimize(s->data);
  const double took = ThreadSeconds() - start;
  zaxo::ZAXO_ShutdownAudio();  // frees it, so that the next round loads again
  return took;
}

void LoadOverhead(const std::string& dir) {
  const std::string path = MakeOgg(dir, "song", 60, 2);
  if (path.empty()) {
    std::printf("oggenc not available: no Ogg benchmarks\n");
    return;
  }
  std::vector<double> mixer;
  std::vector<double> alone;
  for (int round = 0; round < 5; ++round) {
    alone.push_back(DecodeAlone(path));
    mixer.push_back(LoadThroughMixer(path));
  }
  const Rounds m = Summarise(mixer);
  const Rounds a = Summarise(alone);
  std::printf(
      "60 s stereo Ogg decoded whole, fastest of 5 rounds: ZAXO_LoadSample %.1f ms, libvorbisfile alone %.1f ms; "
      "overhead %+.1f %% (medians: %+.1f %%)\n",
      m.fastest * 1e3, a.fastest * 1e3, 100.0 * (m.fastest - a.fastest) / a.fastest,
      100.0 * (m.median - a.median) / a.median);
}

void StreamingShare(const std::string& dir) {
  const std::string path = MakeOgg(dir, "stream", 20, 1);
  if (path.empty()) return;
  platform::BackendOptions options;
  options.name = "headless";
  std::string error;
  std::unique_ptr<platform::Backend> backend = platform::CreateBackend(options, &error);
  ZAXO_UsePlatform(&backend->clock(), backend->soundDevice(), &backend->periodic());
  zaxo::ZAXO_SetLogCallback(nullptr);
  // 36 channels: records 0 to 31 are mono and are the ones play searches.
  zaxo::ZAXO_InitAudio(44100, 36, 1);
  // A sample plays on at most 8 channels at once: four records of the same file (loaded by four names).
  Sample* samples[4];
  for (int i = 0; i < 4; ++i) {
    const std::string copy = path + "." + std::to_string(i) + ".ogg";
    if (symlink(path.c_str(), copy.c_str()) != 0) return;
    samples[i] = zaxo::ZAXO_LoadSample(copy.c_str(), LOAD_STREAM);
  }
  int playing = 0;
  for (int i = 0; i < 32; ++i) {
    // Each channel's decoder starts at another place in the file.
    const int id = zaxo::ZAXO_PlaySample(samples[i % 4], 0.5f, 0.0f, PLAY_LOOP);
    if (id != 0) ++playing;
    backend->clock().Sleep(7);
  }
  // 60 s of virtual time, one update pass every 52 ms; only the passes are timed.
  double busy = 0;
  const int passes = 60000 / 52;
  for (int p = 0; p < passes; ++p) {
    backend->clock().Sleep(52);
    const double start = ThreadSeconds();
    zaxo::ZAXO_Update();
    busy += ThreadSeconds() - start;
  }
  const double seconds = passes * 0.052;
  std::printf("%d channels of streamed mono Ogg, %.1f s: refills %.1f ms of CPU, %.3f %% of one core\n", playing,
              seconds, busy * 1e3, 100.0 * busy / seconds);
  zaxo::ZAXO_ShutdownAudio();
  ZAXO_UsePlatform(nullptr, nullptr, nullptr);
}

}  // namespace
}  // namespace kbz::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char dir[] = "/tmp/kebzo_ogg_benchXXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  auto mixerState = std::make_unique<kbz::zaxo::AudioState>();  // the mixer's state, linked for every measurement
  kbz::LinkAudio(*mixerState, {});
  kbz::zaxo::ZAXO_SetLogCallback(nullptr);
  kbz::bench::LoadOverhead(dir);
  kbz::bench::StreamingShare(dir);
  std::system((std::string("rm -rf '") + dir + "'").c_str());
  kbz::UnlinkAudio();
  return 0;
}
