// Sample loading: WAV files (PCM and float data found by walking their chunks, made 16-bit) and Ogg Vorbis files,
// decoded whole or kept for streaming, into the records of the sample table.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/zaxo_internal.h"

namespace kbz::zaxo {

namespace {

constexpr int64_t kStreamThresholdBytes = 1440000;
// Largest decoded size: the Ogg file chooses the length it claims, so it is capped by what a file of its size
// can reasonably hold (256 bytes of PCM per byte of file) and by a gigabyte.
constexpr int64_t kMaxDecodedPerFileByte = 256;
constexpr int64_t kMaxDecodedBytes = int64_t{1} << 30;
// Largest file kept whole in memory.
constexpr int64_t kMaxFileBytes = int64_t{1} << 30;

uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32Bytes3(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
}

char* CopyPath(const char* path) {
  if (path == nullptr) return nullptr;
  const size_t length = std::strlen(path);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, path, length + 1);
  return copy;
}

bool IsOggPath(const char* path) {
  if (path == nullptr) return false;
  const size_t length = std::strlen(path);
  if (length < 4) return false;
  const char* end = path + length - 4;
  return end[0] == '.' && (end[1] == 'o' || end[1] == 'O') && (end[2] == 'g' || end[2] == 'G') &&
         (end[3] == 'g' || end[3] == 'G');
}

// Empties a record again after a rejected file; it keeps its name and flags.
bool RejectFormat(Sample* s) {
  LogMessage(" Unsupported or BAD sample format");
  std::free(s->data);
  s->data = nullptr;
  s->type = SAMPLE_NULL;
  s->channels = 0;
  s->bits = 0;
  s->rate = 0;
  s->dataBytes = 0;
  s->pcmBytes = 0;
  return false;
}

// A WAV file is a RIFF file: a 12-byte header, then chunks of an 8-byte header (four-letter tag, little-endian
// size) and a body, padded to an even length. Only "fmt " and "data" matter; every other chunk (LIST, fact, cue
// and the like, which editors write) is skipped.
constexpr uint16_t kWavPcm = 1;
constexpr uint16_t kWavFloat = 3;
constexpr uint16_t kWavExtensible = 0xFFFE;
// The sub-format of an extensible format chunk: the format code, then the fixed tail of the identifier.
constexpr uint8_t kWavSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr size_t kWavFormatBytes = 40;  // the longest format chunk read: the extensible one

struct WavChunks {
  uint8_t format[kWavFormatBytes] = {};
  uint32_t formatBytes = 0;  // size of the format chunk; 0 when none was found
  int64_t dataAt = -1;       // file offset of the sample data; -1 when none was found
  uint32_t dataBytes = 0;
};

// Walks the chunks after the RIFF header until both the format and the data are found. False when the file
// ends first, or a chunk claims more bytes than the file holds.
bool FindWavChunks(std::FILE* file, int64_t fileBytes, WavChunks* chunks) {
  int64_t at = 12;
  while (chunks->formatBytes == 0 || chunks->dataAt < 0) {
    uint8_t header[8];
    if (at > fileBytes - 8 || std::fseek(file, static_cast<long>(at), SEEK_SET) != 0 ||
        std::fread(header, 1, sizeof header, file) != sizeof header)
      return false;
    const uint32_t size = U32(header + 4);
    const int64_t body = at + 8;
    if (size > fileBytes - body) return false;
    if (std::memcmp(header, "fmt ", 4) == 0 && chunks->formatBytes == 0) {
      if (size < 16) return false;
      const size_t want = size < kWavFormatBytes ? size : kWavFormatBytes;
      if (std::fread(chunks->format, 1, want, file) != want) return false;
      chunks->formatBytes = size;
    } else if (std::memcmp(header, "data", 4) == 0 && chunks->dataAt < 0) {
      chunks->dataAt = body;
      chunks->dataBytes = size;
    }
    at = body + size + (size & 1);
  }
  return true;
}

// Logs why a format is refused, after the refusal itself.
bool RejectWavFormat(Sample* s, const char* format, unsigned value) {
  RejectFormat(s);
  LogMessage(format, value);
  return false;
}

// Sample data as 16-bit PCM: 8-bit unsigned, 24- and 32-bit signed integers and 32-bit floats, converted by
// rounding to nearest; floats beyond -1..1 are clipped, and a float that is not a number is silence.
int16_t WavSample(const uint8_t* p, uint32_t bytes, bool isFloat) {
  switch (bytes) {
    case 1:
      return static_cast<int16_t>((p[0] - 128) * 256);
    case 3: {
      const int32_t v = static_cast<int32_t>(U32Bytes3(p) << 8) >> 8;
      return static_cast<int16_t>(std::min<int32_t>((v + 128) >> 8, INT16_MAX));
    }
    default: {
      const uint32_t bits = U32(p);
      if (!isFloat) {
        const int64_t v = static_cast<int32_t>(bits);
        return static_cast<int16_t>(std::min<int64_t>((v + 32768) >> 16, INT16_MAX));
      }
      float f;
      std::memcpy(&f, &bits, sizeof f);
      if (std::isnan(f)) return 0;
      const double x = std::nearbyint(static_cast<double>(f) * 32768.0);
      return static_cast<int16_t>(x < INT16_MIN ? INT16_MIN : (x > INT16_MAX ? INT16_MAX : x));
    }
  }
}

bool LoadWav(Sample* s, std::FILE* file, int64_t fileBytes) {
  s->type = SAMPLE_PCM;
  WavChunks chunks;
  if (fileBytes < 12 || !FindWavChunks(file, fileBytes, &chunks)) return RejectFormat(s);
  const uint8_t* f = chunks.format;
  uint32_t tag = U16(f);
  const uint32_t channels = U16(f + 2);
  const uint32_t byteRate = U32(f + 8);
  const uint32_t bits = U16(f + 14);
  if (tag == kWavExtensible) {
    // The format code is the first two bytes of the sub-format identifier.
    if (chunks.formatBytes < kWavFormatBytes || std::memcmp(f + 26, kWavSubFormatTail, 14) != 0)
      return RejectWavFormat(s, " (format %u without its sub-format)", tag);
    tag = U16(f + 24);
  }
  if (tag != kWavPcm && tag != kWavFloat) return RejectWavFormat(s, " (format %u)", tag);
  if (channels == 0 || channels > 2) return RejectWavFormat(s, " (%u channels)", channels);
  if (tag == kWavFloat ? bits != 32 : (bits < 8 || bits > 32 || bits % 8 != 0))
    return RejectWavFormat(s, tag == kWavFloat ? " (%u-bit float)" : " (%u-bit samples)", bits);
  const uint32_t sampleBytes = bits / 8;
  const uint32_t rate = byteRate / sampleBytes / channels;
  if (rate == 0 || rate > static_cast<uint32_t>(INT32_MAX)) return RejectWavFormat(s, " (rate %u)", rate);
  // 16-bit data is kept as the file holds it; anything else becomes 16-bit, whole samples only.
  const uint32_t samples = chunks.dataBytes / sampleBytes;
  const uint64_t pcmBytes = bits == 16 ? chunks.dataBytes : uint64_t{samples} * 2;
  if (pcmBytes > static_cast<uint64_t>(INT32_MAX)) return RejectFormat(s);
  s->channels = static_cast<int32_t>(channels);
  s->bits = 16;
  s->rate = static_cast<int32_t>(rate);
  s->dataBytes = static_cast<int32_t>(pcmBytes);
  const double perSecond = static_cast<double>(rate) * channels * bits / 8.0;
  LogMessage(" %d/%u/%d WAV (%.2fs)", s->rate, bits, s->channels, perSecond > 0.0 ? chunks.dataBytes / perSecond : 0.0);
  if (s->dataBytes == 0) return true;
  s->data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(s->dataBytes), 1));
  if (s->data == nullptr) return RejectFormat(s);
  if (std::fseek(file, static_cast<long>(chunks.dataAt), SEEK_SET) != 0) return true;  // left silent
  if (bits == 16) {
    const size_t got = std::fread(s->data, 1, static_cast<size_t>(s->dataBytes), file);
    (void)got;  // a file that shrank meanwhile leaves zeros
    return true;
  }
  // Converted a block at a time; the block holds whole samples of every width.
  uint8_t block[3 * 4 * 1024];
  const bool isFloat = tag == kWavFloat;
  int16_t* out = reinterpret_cast<int16_t*>(s->data);
  uint32_t left = samples;
  while (left > 0) {
    const uint32_t want = left < sizeof block / sampleBytes ? left : static_cast<uint32_t>(sizeof block / sampleBytes);
    const size_t got = std::fread(block, sampleBytes, want, file);
    for (size_t i = 0; i < got; ++i) *out++ = WavSample(block + i * sampleBytes, sampleBytes, isFloat);
    if (got < want) break;  // a file that shrank meanwhile leaves zeros
    left -= want;
  }
  return true;
}

bool LoadOgg(Sample* s, std::FILE* file, int64_t fileBytes, int flags) {
  const long start = std::ftell(file);
  OggVorbis_File vf;
  // Our own callbacks without a close: releasing the decoder leaves the file to the caller.
  if (ov_open_callbacks(file, &vf, nullptr, 0, OV_CALLBACKS_NOCLOSE) < 0) {
    LogMessage("Input does not appear to be an Ogg bitstream.\n");
    return false;
  }
  const vorbis_info* info = ov_info(&vf, -1);
  s->channels = info != nullptr ? info->channels : 0;
  s->rate = info != nullptr ? static_cast<int32_t>(info->rate) : 0;
  s->bits = 16;
  // The decoded size, capped, in whole frames. The file chooses the length it claims, up to the largest 64-bit
  // value, so the claim is compared with the cap in frames before anything is multiplied.
  const int64_t total = ov_pcm_total(&vf, -1);
  int64_t cap = fileBytes * kMaxDecodedPerFileByte;
  if (cap > kMaxDecodedBytes) cap = kMaxDecodedBytes;
  const int64_t frame = 2 * static_cast<int64_t>(s->channels > 0 ? s->channels : 0);
  int64_t pcm = 0;
  if (total > 0 && frame > 0) pcm = total > cap / frame ? cap / frame * frame : total * frame;
  const double perSecond = static_cast<double>(s->rate) * s->channels * 2.0;
  LogMessage(" %d/%d/%d Ogg (%.2fs)", s->rate, 16, s->channels,
             perSecond > 0.0 ? static_cast<double>(pcm) / perSecond : 0.0);

  if ((flags & LOAD_STREAM) != 0 || (flags == 0 && fileBytes > kStreamThresholdBytes)) {
    LogMessage(" streamed");
    s->pcmBytes = static_cast<int32_t>(pcm);
    s->type = SAMPLE_STREAMED;
    ov_clear(&vf);
    if (fileBytes > kMaxFileBytes || start < 0 || std::fseek(file, start, SEEK_SET) != 0) return RejectFormat(s);
    s->data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(fileBytes > 0 ? fileBytes : 1), 1));
    if (s->data == nullptr) return RejectFormat(s);
    s->dataBytes = static_cast<int32_t>(std::fread(s->data, 1, static_cast<size_t>(fileBytes), file));
    return true;
  }

  LogMessage(" decoded to PCM");
  s->type = SAMPLE_PCM;
  s->dataBytes = static_cast<int32_t>(pcm);
  if (pcm > 0) {
    // Zeroed: whatever the stream does not deliver stays silent.
    s->data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(pcm), 1));
    if (s->data == nullptr) {
      ov_clear(&vf);
      return RejectFormat(s);
    }
  }
  int64_t got = 0;
  int errors = 0;
  while (got < pcm) {
    int bitstream = 0;
    const int64_t want = pcm - got;
    const long r = ov_read(&vf, reinterpret_cast<char*>(s->data + got), static_cast<int>(want > 65536 ? 65536 : want),
                           0, 2, 1, &bitstream);
    if (r == 0) break;
    if (r < 0) {
      LogMessage("\nError Decoding Ogg Vorbis stream\n");
      // Only a hole in the data can be read past; after a broken link or an invalid state the decoder must
      // not be read again.
      if (r != OV_HOLE || ++errors >= kMaxDecodeErrors) break;
      continue;
    }
    got += r;
    errors = 0;
  }
  ov_clear(&vf);
  return true;
}

}  // namespace

Sample* ZAXO_LoadSample(const char* path, int flags) {
  if (path != nullptr) {
    for (Sample& s : Samples())
      if (s.name != nullptr && std::strcmp(s.name, path) == 0) return &s;
  }
  Sample* s = nullptr;
  for (Sample& candidate : Samples()) {
    if (candidate.name == nullptr) {
      s = &candidate;
      break;
    }
  }
  if (s == nullptr) {
    LogMessage("ZAXO Out of free samples.\n");
    return &FallbackSample();
  }
  *s = Sample{};
  s->name = CopyPath(path);
  if (path != nullptr && s->name == nullptr) {
    // Without its name the record would still count as free, and whatever was loaded into it would be lost.
    LogMessage("ZAXO sample <- '%s' FAILED\n", path);
    return &FallbackSample();
  }
  s->loadFlags = flags;
  LogMessage("ZAXO sample <- '%s'", path != nullptr ? path : "(null)");
  if ((flags & LOAD_NULL) != 0) {
    LogMessage(" NULL created ok\n");
    return s;
  }
  std::FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (file == nullptr) {
    LogMessage(" File not found:");
    LogMessage(" FAILED\n");
    return s;
  }
  int64_t fileBytes = 0;
  if (std::fseek(file, 0, SEEK_END) == 0) fileBytes = std::ftell(file);
  if (fileBytes < 0) fileBytes = 0;
  std::fseek(file, 0, SEEK_SET);
  const bool ok = IsOggPath(path) ? LoadOgg(s, file, fileBytes, flags) : LoadWav(s, file, fileBytes);
  std::fclose(file);
  LogMessage(ok ? " ok\n" : " FAILED\n");
  return s;
}

}  // namespace kbz::zaxo
