// Fuzz target: a WAV file loaded by the mixer (its chunks walked, its samples made 16-bit), then played out of
// memory a few buffers long, looping.
#include <cstring>

#include "audio/zaxo_internal.h"
#include "fuzz/fuzz_support.h"
#include "host/engine.h"

namespace {

int CheckingLog(const char* text) {
  FUZZ_CHECK(text != nullptr && std::strlen(text) < kbz::zaxo::kLogTextBytes);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static kbz::Engine engine;  // the state the target's calls work on
  engine.Link(kbz::EngineLinks{});
  kbz::fuzz::EnterScratchFolder();
  kbz::zaxo::ZAXO_SetLogCallback(CheckingLog);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kbz::zaxo;
  kbz::fuzz::WriteInput("sound.wav", data, size);
  Sample* s = ZAXO_LoadSample("sound.wav", LOAD_DECODE);
  FUZZ_CHECK(s != nullptr && s->name != nullptr && std::strcmp(s->name, "sound.wav") == 0);
  FUZZ_CHECK(ZAXO_LoadSample("sound.wav", 0) == s);
  if (s->type == SAMPLE_NULL) {
    FUZZ_CHECK(s->data == nullptr && s->dataBytes == 0);
  } else {
    FUZZ_CHECK(s->type == SAMPLE_PCM);
    // Never more data than the file holds after its headers, made 16-bit: 8-bit data doubles.
    FUZZ_CHECK(s->dataBytes >= 0 && static_cast<size_t>(s->dataBytes) <= 2 * (size > 44 ? size - 44 : 0));
    FUZZ_CHECK(s->bits == 16 && (s->channels == 1 || s->channels == 2) && s->rate > 0);
    FUZZ_CHECK((s->data != nullptr) == (s->dataBytes > 0));
    // Played the way a channel is fed: buffer halves of an odd size, looping past the end.
    Channel& channel = Channels()[0];
    channel = Channel{};
    channel.sample = s;
    channel.loop = 1;
    uint8_t half[1001];
    for (int i = 0; i < 4; ++i) {
      const int32_t copied = FillPcm(sizeof half, &channel, half);
      FUZZ_CHECK(copied >= 0 && copied <= static_cast<int32_t>(sizeof half));
    }
    channel = Channel{};
  }
  ZAXO_ShutdownAudio();  // frees every sample
  return 0;
}
