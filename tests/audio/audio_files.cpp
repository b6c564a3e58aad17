// Sound file fixtures.
#include "audio_files.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/run_host.h"

namespace kbz::test {

namespace {

// Appends the low bytes of value in little-endian order, so Put(out, 0x0102, 2) appends 0x02 then
// 0x01.
void Put(std::string* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// CRC-32 with polynomial 0x04C11DB7, most significant bit first, starting at 0 and with no final
// inversion; the table is filled once, on the first call.
uint32_t OggCrc(const std::string& data, size_t start, size_t length) {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      table[i] = r;
    }
    ready = true;
  }
  uint32_t crc = 0;
  for (size_t i = 0; i < length; ++i)
    crc = (crc << 8) ^ table[((crc >> 24) ^ static_cast<uint8_t>(data[start + i])) & 0xFF];
  return crc;
}

// A page has a 27-byte header whose byte 26 counts the lacing values that follow it, each one a
// segment's size; one segment of 255 bytes gives 27 + 1 + 255 = 283.
size_t PageLength(const std::string& ogg, size_t at) {
  const size_t segments = static_cast<uint8_t>(ogg[at + 26]);
  size_t body = 0;
  for (size_t i = 0; i < segments; ++i) body += static_cast<uint8_t>(ogg[at + 27 + i]);
  return 27 + segments + body;
}

}  // namespace

// The RIFF size of 36 plus the data size holds only for a 16-byte format chunk; formatSize,
// dataBytes and byteRate can be set apart from the data to build inconsistent headers.
std::string WavBytes(const WavHeader& h, const std::string& data) {
  std::string out = "RIFF";
  Put(&out, 36 + data.size(), 4);
  out += "WAVEfmt ";
  Put(&out, h.formatSize, 4);
  Put(&out, 1, 2);
  Put(&out, h.channels, 2);
  Put(&out, h.rate, 4);
  const uint64_t byteRate =
      h.byteRate >= 0 ? static_cast<uint64_t>(h.byteRate) : static_cast<uint64_t>(h.rate) * h.channels * h.bits / 8;
  Put(&out, byteRate, 4);
  Put(&out, static_cast<uint64_t>(h.channels) * h.bits / 8, 2);
  Put(&out, h.bits, 2);
  out += "data";
  Put(&out, static_cast<uint64_t>(h.dataBytes >= 0 ? h.dataBytes : static_cast<int64_t>(data.size())), 4);
  return out + data;
}

// Copies the samples' bytes as they lie in memory, which is the WAV byte order on a little-endian
// machine.
std::string PcmBytes(const std::vector<int16_t>& samples) {
  return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

void WriteWav(const std::string& path, const WavHeader& header, const std::vector<int16_t>& samples) {
  WriteFile(path, WavBytes(header, PcmBytes(samples)));
}

// The source WAV next to path is removed whether or not the encode succeeded; success means oggenc
// exited with status 0.
bool EncodeOgg(const std::string& path, const std::vector<int16_t>& samples, int channels, int rate) {
  const std::string wav = path + ".source.wav";
  WavHeader header;
  header.channels = static_cast<uint16_t>(channels);
  header.rate = static_cast<uint32_t>(rate);
  WriteWav(wav, header, samples);
  const std::string command = "oggenc -Q -q 4 -o '" + path + "' '" + wav + "' >/dev/null 2>&1";
  const bool ok = std::system(command.c_str()) == 0;
  std::remove(wav.c_str());
  return ok;
}

// Walks from offset 0 and stops at the first position where a full 27-byte header does not fit or
// "OggS" is missing.
std::vector<size_t> OggPages(const std::string& ogg) {
  std::vector<size_t> pages;
  size_t at = 0;
  while (at + 27 <= ogg.size() && ogg.compare(at, 4, "OggS") == 0) {
    pages.push_back(at);
    at += PageLength(ogg, at);
  }
  return pages;
}

// The granule position is the 8 bytes at offset 6 of a page header; -1 when the data holds no
// page.
int64_t LastGranule(const std::string& ogg) {
  const std::vector<size_t> pages = OggPages(ogg);
  if (pages.empty()) return -1;
  int64_t granule = 0;
  std::memcpy(&granule, ogg.data() + pages.back() + 6, 8);
  return granule;
}

std::string WithLastGranule(const std::string& ogg, int64_t granule) {
  std::string out = ogg;
  const std::vector<size_t> pages = OggPages(ogg);
  if (pages.empty()) return out;
  const size_t at = pages.back();
  std::memcpy(&out[at + 6], &granule, 8);
  // The Ogg checksum is computed with its own field (bytes 22 to 25) set to zero, so the field is
  // cleared before computing it.
  std::memset(&out[at + 22], 0, 4);
  const uint32_t crc = OggCrc(out, at, PageLength(out, at));
  std::memcpy(&out[at + 22], &crc, 4);
  return out;
}

std::vector<int16_t> NoiseSamples(size_t count, uint32_t seed) {
  std::vector<int16_t> samples(count);
  uint32_t state = seed;
  for (auto& s : samples) {
    // A linear congruential step whose upper 16 bits become the sample, so the same seed always
    // gives the same samples.
    state = state * 1664525u + 1013904223u;
    s = static_cast<int16_t>(state >> 16);
  }
  return samples;
}

std::vector<int16_t> ToneSamples(size_t frames, int channels, int rate, double hz, double amplitude) {
  std::vector<int16_t> samples(frames * channels);
  for (size_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      samples[f * channels + c] =
          static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * (c + 1) * f / rate)));
  return samples;
}

}  // namespace kbz::test
