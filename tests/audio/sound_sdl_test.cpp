// The SDL2 sound device through SDL's file-writing audio driver: the real callback path produces the
// expected samples, directly and with the mixer and its feeding thread on top.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "audio/zaxo.h"
#include "audio/zaxo_internal.h"
#include "platform/backend.h"
#include "platform/sound_device.h"
#include "support/run_host.h"

namespace kbz::test {
namespace {

std::vector<int16_t> Noise(size_t count) {
  std::vector<int16_t> samples(count);
  uint32_t state = 12345;
  for (auto& s : samples) {
    state = state * 1664525u + 1013904223u;
    s = static_cast<int16_t>(state >> 16);
  }
  return samples;
}

class SdlSound : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture_.c_str(), 1);
    platform::BackendOptions options;
    std::string error;
    backend_ = platform::CreateBackend(options, &error);
    ASSERT_TRUE(backend_) << error;
    ASSERT_NE(backend_->soundDevice(), nullptr);
  }
  void TearDown() override { backend_.reset(); }

  // Waits (in real time) until the driver has written at least bytes of output.
  std::string WaitForCapture(size_t bytes) {
    for (int i = 0; i < 1000; ++i) {
      std::string data = ReadFile(capture_);
      if (data.size() >= bytes) return data;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ReadFile(capture_);
  }

  TempDir dir_;
  std::string capture_ = dir_.File("sdl_out.raw");
  std::unique_ptr<platform::Backend> backend_;
};

TEST_F(SdlSound, CallbackMixesTheBufferIntoTheDevice) {
  platform::SoundDevice* device = backend_->soundDevice();
  ASSERT_EQ(device->Open(), platform::Ok);
  ASSERT_EQ(device->SetCooperativeLevel(), platform::Ok);
  // The buffer plays before the output starts, so the first frame mixed is its first.
  const std::vector<int16_t> samples = Noise(2 * 3001);
  platform::SoundBuffer* buffer = nullptr;
  ASSERT_EQ(device->CreateBuffer({2, 44100, static_cast<uint32_t>(samples.size() * 2)}, &buffer), platform::Ok);
  uint8_t* data = nullptr;
  uint32_t bytes = 0;
  ASSERT_EQ(buffer->Lock(&data, &bytes), platform::Ok);
  std::memcpy(data, samples.data(), bytes);
  ASSERT_EQ(buffer->Unlock(data, bytes), platform::Ok);
  ASSERT_EQ(buffer->Play(true), platform::Ok);
  ASSERT_EQ(device->SetOutputFormat(44100), platform::Ok);
  const size_t frames = 3 * 3001;
  // SDL writes silence while the device is still paused; the mix starts with the buffer's first frame.
  std::string out = WaitForCapture(frames * 4);
  size_t lead = 0;
  while (lead + 4 <= out.size() && out.compare(lead, 4, std::string(4, '\0')) == 0) lead += 4;
  out = WaitForCapture(lead + frames * 4).substr(lead);
  uint32_t play = 0;
  uint32_t write = 0;
  buffer->GetCurrentPosition(&play, &write);
  device->Close();
  ASSERT_GE(out.size(), frames * 4);
  std::vector<int16_t> got(frames * 2);
  std::memcpy(got.data(), out.data(), frames * 4);
  for (size_t n = 0; n < frames; ++n) {
    ASSERT_EQ(got[2 * n], samples[2 * (n % 3001)]) << "frame " << n;
    ASSERT_EQ(got[2 * n + 1], samples[2 * (n % 3001) + 1]) << "frame " << n;
  }
  // The write cursor stands one period (and the next frame) ahead of the play cursor.
  EXPECT_EQ((write / 4 + 3001 - play / 4) % 3001, 513u);
}

// A sound card SDL cannot open through ALSA (here a device name ALSA does not know, which fails the same way
// on every machine with ALSA as a machine without a sound card does): the open fails, and the ALSA library's
// own error lines do not reach standard error.
TEST_F(SdlSound, AFailedOpenThroughAlsaPrintsNothing) {
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("AUDIODEV", "kbz_no_such_device", 1);
  std::fflush(stderr);
  const int saved = dup(2);
  const std::string errPath = dir_.File("stderr.txt");
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(saved, 0);
  ASSERT_GE(err, 0);
  dup2(err, 2);
  close(err);
  platform::SoundDevice* device = backend_->soundDevice();
  uint32_t result = device->Open();
  if (!platform::Failed(result)) result = device->SetCooperativeLevel();
  if (!platform::Failed(result)) result = device->SetOutputFormat(44100);
  device->Close();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  unsetenv("AUDIODEV");
  EXPECT_TRUE(platform::Failed(result));
  EXPECT_EQ(ReadFile(errPath), "");
}

TEST_F(SdlSound, MixerPlaysASampleBitExactThroughTheRealPath) {
  ZAXO_UsePlatform(&backend_->clock(), backend_->soundDevice(), &backend_->periodic());
  zaxo::ZAXO_SetLogCallback(nullptr);
  ASSERT_TRUE(zaxo::ZAXO_InitAudio(44100, 8, 0));
  const std::vector<int16_t> samples = Noise(44100);  // half a second of stereo
  Sample* sample = zaxo::ZAXO_LoadSample("noise", LOAD_NULL);
  sample->type = SAMPLE_PCM;
  sample->channels = 2;
  sample->bits = 16;
  sample->rate = 44100;
  sample->dataBytes = static_cast<int32_t>(samples.size() * 2);
  sample->data = static_cast<uint8_t*>(std::malloc(samples.size() * 2));
  std::memcpy(sample->data, samples.data(), samples.size() * 2);
  const int id = zaxo::ZAXO_PlaySample(sample, 1.0f, 0.0f, 0);
  ASSERT_NE(id, 0);
  // Wait until the sound has ended (the feeding thread notices it), then look at the capture.
  for (int i = 0; i < 300 && zaxo::ZAXO_GetChannelState(id) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(zaxo::ZAXO_GetChannelState(id), 0);
  zaxo::ZAXO_ShutdownAudio();
  ZAXO_UsePlatform(nullptr, nullptr, nullptr);
  const std::string out = ReadFile(capture_);
  std::vector<int16_t> got(out.size() / 2);
  std::memcpy(got.data(), out.data(), got.size() * 2);
  size_t first = 0;
  while (first < got.size() && got[first] == 0) ++first;
  first &= ~size_t{1};
  ASSERT_GE(got.size(), first + samples.size() + 2);
  for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(got[first + i], samples[i]) << "sample " << i;
  EXPECT_EQ(got[first + samples.size()], 0);  // silence after its end
}

}  // namespace
}  // namespace kbz::test
