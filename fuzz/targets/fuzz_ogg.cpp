// Fuzz target: an Ogg Vorbis file through both of the mixer's decoders. First loaded from the file and decoded
// whole, as the sound cache loads it; then played as a stream from its bytes in memory, the way a streamed
// sample is fed: a few buffer halves, a seek to a position taken from the input, looping on.
#include <cstring>
#include <vector>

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
  kbz::fuzz::WriteInput("sound.ogg", data, size);
  Sample* decoded = ZAXO_LoadSample("sound.ogg", LOAD_DECODE);
  FUZZ_CHECK(decoded != nullptr && decoded->name != nullptr);
  if (decoded->type == SAMPLE_PCM) {
    FUZZ_CHECK(decoded->dataBytes >= 0 && (decoded->data != nullptr) == (decoded->dataBytes > 0));
    // The decoded size follows the file's size, not the length its headers claim.
    FUZZ_CHECK(static_cast<uint64_t>(decoded->dataBytes) <= static_cast<uint64_t>(size) * 256);
    FUZZ_CHECK(decoded->dataBytes % 2 == 0);
  } else {
    FUZZ_CHECK(decoded->type == SAMPLE_NULL && decoded->data == nullptr);
  }

  // The stream decoder reads the bytes from memory: a block of exactly the input's size.
  Sample streamed{};
  std::vector<uint8_t> bytes(data, data + size);
  streamed.type = SAMPLE_STREAMED;
  streamed.data = bytes.empty() ? nullptr : bytes.data();
  streamed.dataBytes = static_cast<int32_t>(bytes.size());
  Channel& channel = Channels()[0];
  channel = Channel{};
  channel.sample = &streamed;
  channel.loop = size % 2;
  if (OpenChannelStream(&channel)) {
    uint8_t half[4099];
    for (int i = 0; i < 6 && channel.decoder != nullptr; ++i) {
      const int32_t written = FillStream(sizeof half, &channel, half);
      FUZZ_CHECK(written >= 0 && written <= static_cast<int32_t>(sizeof half));
      if (i == 2) {
        const int64_t here = TellChannelStream(&channel);
        FUZZ_CHECK(here >= -1);
        const int64_t target = size > 8 ? (static_cast<int64_t>(data[size - 1]) << 10 | data[size - 2]) * 2 : 0;
        SeekChannelStream(&channel, target);
      }
    }
    CloseChannelStream(&channel);
  }
  FUZZ_CHECK(channel.decoder == nullptr);
  channel = Channel{};
  ZAXO_ShutdownAudio();  // frees every loaded sample
  return 0;
}
