// The mixer tests' fixture: backend, captured messages, sample records.
#include "audio_fixture.h"

#include "audio/zaxo.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kbz::test {

namespace {

// The mixer can log from its feeding thread, so the captured lines are guarded by this mutex.
std::mutex g_linesMutex;
std::vector<std::string> g_lines;

// The mixer's log callback; a null message is kept as an empty line.
int Capture(const char* text) {
  std::lock_guard<std::mutex> lock(g_linesMutex);
  g_lines.emplace_back(text != nullptr ? text : "");
  return 0;
}

}  // namespace

void MixerTest::SetUp() {
  platform::BackendOptions options;
  options.name = "headless";
  StartBackend(options);
}

void MixerTest::StartBackend(const platform::BackendOptions& options) {
  // The mixer is shut down and unhooked from the platform before the old backend is destroyed, so
  // it is left with no pointers into it.
  if (backend_) {
    zaxo::ZAXO_ShutdownAudio();
    ZAXO_UsePlatform(nullptr, nullptr, nullptr);
    backend_.reset();
  }
  std::string error;
  backend_ = platform::CreateBackend(options, &error);
  ASSERT_TRUE(backend_) << error;
  ZAXO_UsePlatform(&backend_->clock(), backend_->soundDevice(), &backend_->periodic());
  Device()->KeepCapture(true);
  // As in a fresh process.
  zaxo::Mixer().idCounter = 1;
  zaxo::Mixer().anyPass = false;
  zaxo::Mixer().lastSwitchId = 0;
  zaxo::ZAXO_SetLogCallback(Capture);
  // Discards whatever was logged while starting.
  TakeLines();
}

void MixerTest::TearDown() {
  zaxo::ZAXO_ShutdownAudio();
  zaxo::Mixer().channelCount = 0;
  ZAXO_UsePlatform(nullptr, nullptr, nullptr);
  backend_.reset();
  TakeLines();
}

void MixerTest::Advance(uint32_t ms) { backend_->clock().Sleep(ms); }

// Null when the backend's sound device is not the headless one.
platform::HeadlessSoundDevice* MixerTest::Device() {
  return dynamic_cast<platform::HeadlessSoundDevice*>(backend_->soundDevice());
}

std::vector<std::string> MixerTest::TakeLines() {
  std::lock_guard<std::mutex> lock(g_linesMutex);
  std::vector<std::string> lines;
  // Swapping under the lock empties the shared list and returns everything logged since the
  // previous call.
  lines.swap(g_lines);
  return lines;
}

std::string MixerTest::TakeText() {
  std::string text;
  for (const std::string& line : TakeLines()) text += line;
  return text;
}

Sample* MixerTest::PcmSample(const char* name, const std::vector<int16_t>& samples, int32_t channels, int32_t rate) {
  Sample* s = zaxo::ZAXO_LoadSample(name, LOAD_NULL);
  s->type = SAMPLE_PCM;
  s->channels = channels;
  s->bits = 16;
  s->rate = rate;
  s->dataBytes = static_cast<int32_t>(samples.size() * 2);
  // One byte more than the samples, so the allocation is never of size zero for an empty sample.
  s->data = static_cast<uint8_t*>(std::malloc(samples.size() * 2 + 1));
  if (!samples.empty()) std::memcpy(s->data, samples.data(), samples.size() * 2);
  TakeLines();
  return s;
}

// Side 0 takes the even-indexed samples and side 1 the odd-indexed ones; a trailing unpaired
// sample is left out.
std::vector<int16_t> Side(const std::vector<int16_t>& stereo, int side) {
  std::vector<int16_t> out(stereo.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i + side];
  return out;
}

}  // namespace kbz::test
