// Sample loading: WAV files with the 44-byte header and Ogg Vorbis files, decoded whole or kept for streaming,
// into the records of the sample table.
#include <vorbis/vorbisfile.h>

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

bool LoadWav(Sample* s, std::FILE* file, int64_t fileBytes) {
  s->type = SAMPLE_PCM;
  uint8_t header[44];
  if (fileBytes < 44 || std::fread(header, 1, sizeof header, file) != sizeof header) return RejectFormat(s);
  if (U32(header + 16) != 16) return RejectFormat(s);
  const uint32_t channels = U16(header + 22);
  const uint32_t byteRate = U32(header + 28);
  const uint32_t bits = U16(header + 34);
  const int32_t dataBytes = static_cast<int32_t>(U32(header + 40));
  // The rate is derived by dividing by both; a data size beyond what the file holds is never allocated.
  if (channels == 0 || channels > 2 || bits < 8) return RejectFormat(s);
  if (dataBytes < 0 || dataBytes > fileBytes - 44) return RejectFormat(s);
  const uint32_t rate = byteRate / (bits / 8) / channels;
  if (rate > static_cast<uint32_t>(INT32_MAX)) return RejectFormat(s);
  s->channels = static_cast<int32_t>(channels);
  s->bits = static_cast<int32_t>(bits);
  s->rate = static_cast<int32_t>(rate);
  s->dataBytes = dataBytes;
  const double perSecond = static_cast<double>(rate) * channels * bits / 8.0;
  LogMessage(" %d/%d/%d WAV (%.2fs)", s->rate, s->bits, s->channels, perSecond > 0.0 ? dataBytes / perSecond : 0.0);
  if (dataBytes == 0) return true;
  s->data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(dataBytes), 1));
  if (s->data == nullptr) return RejectFormat(s);
  const size_t got = std::fread(s->data, 1, static_cast<size_t>(dataBytes), file);
  (void)got;  // a file that shrank meanwhile leaves zeros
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
    for (Sample& s : g_samples)
      if (s.name != nullptr && std::strcmp(s.name, path) == 0) return &s;
  }
  Sample* s = nullptr;
  for (Sample& candidate : g_samples) {
    if (candidate.name == nullptr) {
      s = &candidate;
      break;
    }
  }
  if (s == nullptr) {
    LogMessage("ZAXO Out of free samples.\n");
    return &g_fallbackSample;
  }
  *s = Sample{};
  s->name = CopyPath(path);
  if (path != nullptr && s->name == nullptr) {
    // Without its name the record would still count as free, and whatever was loaded into it would be lost.
    LogMessage("ZAXO sample <- '%s' FAILED\n", path);
    return &g_fallbackSample;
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
