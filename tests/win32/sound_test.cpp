// The DirectSound device under Wine. Plays a fixed sequence of tones, each a separate secondary buffer played
// once, with silence between them, for tests/win32/check_capture.py to measure on the output's capture:
//   1. mono 1000 Hz, volume 0, pan 0                  both sides at the tone's level
//   2. mono 1000 Hz, volume -600                        both sides 6 dB down
//   3. mono 1000 Hz, pan -600                           the right side 6 dB down, the left at the level
//   4. mono 1000 Hz, pan +10000                         the left side silent
//   5. stereo, 1000 Hz on the left only                 the right side silent
//   6. mono 1000 Hz data at 44100 Hz, frequency 22050   500 Hz, lasting twice as long (1 s)
//   7. a looping 0.2 s buffer fed by a thread through the play and write cursors: 1.5 s of unbroken 750 Hz
// Each tone but 6 and 7 lasts 0.5 s. The program itself checks the settings' read-back, the status bits and
// that the play cursor advances at the output's rate (as the feeding thread relies on).
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/codes.h"
#include "platform/sound_device.h"
#include "platform/win32/win32_backend.h"
#include "win32_check.h"

using namespace kbz::platform;

namespace {

constexpr int32_t kRate = 44100;
constexpr double kAmplitude = 16000.0;
constexpr double kPi = 3.14159265358979323846;

Clock* g_clock = nullptr;

// A mono (or left-only stereo) sine of frames frames at hz, for data played at rate.
std::vector<int16_t> Tone(uint32_t frames, double hz, int32_t rate, int channels) {
  std::vector<int16_t> samples(static_cast<size_t>(frames) * static_cast<size_t>(channels), 0);
  for (uint32_t i = 0; i < frames; ++i) {
    const double v = kAmplitude * std::sin(2.0 * kPi * hz * i / rate);
    samples[static_cast<size_t>(i) * channels] = static_cast<int16_t>(std::lround(v));
  }
  return samples;
}

SoundBuffer* MakeBuffer(SoundDevice& device, const std::vector<int16_t>& samples, int channels, int32_t rate) {
  SoundBufferFormat format;
  format.channels = channels;
  format.rate = rate;
  format.bytes = static_cast<uint32_t>(samples.size() * 2);
  SoundBuffer* buffer = nullptr;
  KBZ_CHECK(device.CreateBuffer(format, &buffer) == Ok && buffer != nullptr);
  if (buffer == nullptr) return nullptr;
  // A new buffer is silent.
  uint8_t* data = nullptr;
  uint32_t bytes = 0;
  KBZ_CHECK(buffer->Lock(&data, &bytes) == Ok && bytes == format.bytes);
  bool silent = true;
  for (uint32_t i = 0; i < bytes; ++i) silent = silent && data[i] == 0;
  KBZ_CHECK(silent);
  std::memcpy(data, samples.data(), bytes);
  KBZ_CHECK(buffer->Unlock(data, bytes) == Ok);
  return buffer;
}

// Plays the buffer once from the start and waits until it has stopped, then 0.8 s of silence.
void PlayOnce(SoundBuffer* buffer) {
  if (buffer == nullptr) return;
  KBZ_CHECK(buffer->SetCurrentPosition(0) == Ok);
  KBZ_CHECK(buffer->Play(false) == Ok);
  uint32_t status = 0;
  KBZ_CHECK(buffer->GetStatus(&status) == Ok && (status & kSoundPlaying) != 0 && (status & kSoundLooping) == 0);
  for (int i = 0; i < 500; ++i) {
    g_clock->Sleep(10);
    if (buffer->GetStatus(&status) != Ok || (status & kSoundPlaying) == 0) break;
  }
  KBZ_CHECK((status & kSoundPlaying) == 0);
  g_clock->Sleep(800);
}

// The feeding thread's work: keeps half the looping buffer queued ahead of the play cursor from the
// continuous tone (then silence), never writing between the play and the write cursor, until the whole tone
// has been played.
void Feed(SoundBuffer* buffer, uint32_t bufferBytes, const std::vector<int16_t>& tone) {
  const uint32_t toneBytes = static_cast<uint32_t>(tone.size() * 2);
  const auto* toneData = reinterpret_cast<const uint8_t*>(tone.data());
  uint32_t written = 0;  // bytes of the tone (then of silence) written so far
  uint32_t writeAt = 0;  // buffer offset of the next byte to write
  auto write = [&](uint32_t count) {
    uint8_t* data = nullptr;
    uint32_t bytes = 0;
    if (buffer->Lock(&data, &bytes) != Ok) return;
    for (uint32_t i = 0; i < count; ++i, ++written) {
      data[writeAt] = written < toneBytes ? toneData[written] : 0;
      writeAt = (writeAt + 1) % bufferBytes;
    }
    buffer->Unlock(data, bytes);
  };
  write(bufferBytes / 2);
  KBZ_CHECK(buffer->Play(true) == Ok);
  uint32_t status = 0;
  KBZ_CHECK(buffer->GetStatus(&status) == Ok && (status & kSoundLooping) != 0);
  int overruns = 0;
  while (written < toneBytes + bufferBytes) {
    g_clock->Sleep(10);
    uint32_t play = 0, ahead = 0;
    if (buffer->GetCurrentPosition(&play, &ahead) != Ok) break;
    const uint32_t queued = (writeAt + bufferBytes - play) % bufferBytes;
    const uint32_t guard = (ahead + bufferBytes - play) % bufferBytes;
    if (queued < guard) ++overruns;  // the device has read past what was written
    if (queued < bufferBytes / 2) write(bufferBytes / 2 - queued);
  }
  KBZ_CHECK(overruns == 0);
  buffer->Stop();
}

}  // namespace

int main() {
  BackendOptions options;
  std::string error;
  auto backend = CreateWin32Backend(options, &error);
  if (!backend || backend->soundDevice() == nullptr) return 1;
  g_clock = &backend->clock();
  g_clock->BeginPeriod();
  SoundDevice& device = *backend->soundDevice();
  const Result opened = device.Open();
  std::printf("Open: 0x%x\n", opened);
  KBZ_CHECK(opened == Ok);
  if (opened != Ok) {
    std::printf("sound test: %d failure(s)\n", kbz::win32test::g_failures);
    return 1;
  }
  KBZ_CHECK(device.SetCooperativeLevel() == Ok);
  KBZ_CHECK(device.SetOutputFormat(kRate) == Ok);

  // Bad formats are refused without a buffer.
  SoundBuffer* none = nullptr;
  KBZ_CHECK(device.CreateBuffer(SoundBufferFormat{3, kRate, 4096}, &none) == SoundError::InvalidParam && !none);
  KBZ_CHECK(device.CreateBuffer(SoundBufferFormat{2, kRate, 4098}, &none) == SoundError::InvalidParam && !none);

  // A silent buffer loops through the whole run, as the mixer's keep-alive buffer does, so that the output
  // runs from here on: the system may drop what plays while it starts its output.
  SoundBuffer* keepAlive = MakeBuffer(device, std::vector<int16_t>(kRate / 10 * 2, 0), 2, kRate);
  if (keepAlive != nullptr) KBZ_CHECK(keepAlive->Play(true) == Ok);
  g_clock->Sleep(2000);

  const uint32_t half = kRate / 2;
  const std::vector<int16_t> mono = Tone(half, 1000.0, kRate, 1);
  SoundBuffer* a = MakeBuffer(device, mono, 1, kRate);
  if (a == nullptr) return 1;

  // Settings read back; a new buffer is at volume 0, pan 0 and its format's rate, stopped.
  int32_t volume = 1, pan = 1;
  uint32_t hz = 0, status = 99;
  KBZ_CHECK(a->GetVolume(&volume) == Ok && volume == 0);
  KBZ_CHECK(a->GetPan(&pan) == Ok && pan == 0);
  KBZ_CHECK(a->GetFrequency(&hz) == Ok && hz == static_cast<uint32_t>(kRate));
  KBZ_CHECK(a->GetStatus(&status) == Ok && status == 0);

  // 1 to 4.
  PlayOnce(a);
  KBZ_CHECK(a->SetVolume(-600) == Ok && a->GetVolume(&volume) == Ok && volume == -600);
  PlayOnce(a);
  KBZ_CHECK(a->SetVolume(0) == Ok && a->SetPan(-600) == Ok && a->GetPan(&pan) == Ok && pan == -600);
  PlayOnce(a);
  KBZ_CHECK(a->SetPan(kSoundPanRight) == Ok);
  PlayOnce(a);

  // 5.
  SoundBuffer* b = MakeBuffer(device, Tone(half, 1000.0, kRate, 2), 2, kRate);
  PlayOnce(b);

  // 6: the play cursor also moves at the buffer's frequency.
  SoundBuffer* c = MakeBuffer(device, mono, 1, kRate);
  KBZ_CHECK(c->SetFrequency(kRate / 2) == Ok && c->GetFrequency(&hz) == Ok && hz == static_cast<uint32_t>(kRate / 2));
  PlayOnce(c);

  // The play cursor of a looping buffer advances at the output's rate (checked over one second, within what
  // a loaded machine's timer allows).
  SoundBuffer* d = MakeBuffer(device, std::vector<int16_t>(kRate * 2, 0), 2, kRate);
  KBZ_CHECK(d->Play(true) == Ok);
  g_clock->Sleep(100);
  uint32_t p0 = 0, w0 = 0, p1 = 0, w1 = 0;
  uint64_t moved = 0;
  const uint32_t t0 = g_clock->Milliseconds();
  KBZ_CHECK(d->GetCurrentPosition(&p0, &w0) == Ok);
  uint32_t last = p0;
  for (int i = 0; i < 20; ++i) {
    g_clock->Sleep(50);
    KBZ_CHECK(d->GetCurrentPosition(&p1, &w1) == Ok);
    moved += (p1 + kRate * 4 - last) % (kRate * 4);
    last = p1;
  }
  const uint32_t elapsed = g_clock->Milliseconds() - t0;
  const double rate = static_cast<double>(moved) / 4.0 / (elapsed / 1000.0);
  std::printf("play cursor: %.0f frames/s over %u ms; write cursor %u bytes ahead\n", rate, elapsed,
              (w1 + kRate * 4 - p1) % (kRate * 4));
  KBZ_CHECK(rate > kRate * 0.5 && rate < kRate * 2.0);
  KBZ_CHECK(p1 % 4 == 0);
  KBZ_CHECK(d->Stop() == Ok);
  KBZ_CHECK(d->SetCurrentPosition(4 * 1000 + 2) == Ok && d->GetCurrentPosition(&p1, &w1) == Ok && p1 == 4000);
  device.ReleaseBuffer(d);
  g_clock->Sleep(800);

  // 7: streamed by a thread started through the clock, as the mixer's feeding thread is.
  const uint32_t loopBytes = kRate / 5 * 4;
  SoundBuffer* e = MakeBuffer(device, std::vector<int16_t>(loopBytes / 2, 0), 2, kRate);
  std::vector<int16_t> stream(static_cast<size_t>(kRate) * 3 / 2 * 2);
  for (size_t i = 0; i < stream.size() / 2; ++i) {
    const auto v = static_cast<int16_t>(std::lround(kAmplitude * std::sin(2.0 * kPi * 750.0 * i / kRate)));
    stream[2 * i] = v;
    stream[2 * i + 1] = v;
  }
  std::thread feeder = g_clock->StartThread([&] { Feed(e, loopBytes, stream); });
  feeder.join();
  g_clock->Sleep(800);

  device.ReleaseBuffer(nullptr);
  device.ReleaseBuffer(a);
  device.Close();
  // Opening again after Close works.
  KBZ_CHECK(device.Open() == Ok);
  device.Close();
  g_clock->EndPeriod();
  std::printf("sound test: %d failure(s)\n", kbz::win32test::g_failures);
  return kbz::win32test::g_failures;
}
