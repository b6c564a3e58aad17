// Sound file fixtures made at test time: WAV files written byte by byte, Ogg Vorbis files encoded by oggenc,
// and Ogg pages patched with a correct checksum.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kbz::test {

struct WavHeader {
  uint32_t formatSize = 16;
  uint16_t channels = 1;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  int64_t dataBytes = -1;  // -1: the size of the data written
  int64_t byteRate = -1;   // -1: rate x channels x bits / 8
};

// The 44-byte header followed by data.
std::string WavBytes(const WavHeader& header, const std::string& data);
std::string PcmBytes(const std::vector<int16_t>& samples);
void WriteWav(const std::string& path, const WavHeader& header, const std::vector<int16_t>& samples);

// Encodes the samples (16-bit, interleaved) to an Ogg Vorbis file with oggenc; false when it failed.
// oggenc, which makes the Ogg fixtures, is a program of the build machine: a Windows build cannot run it, and
// skips (from that point) the tests that need one. docs/windows.md lists them.
#if defined(_WIN32)
#define KBZ_NEEDS_OGGENC() GTEST_SKIP() << "the Ogg fixtures come from oggenc, a Linux program: checked on Linux"
#else
#define KBZ_NEEDS_OGGENC() static_cast<void>(0)
#endif
bool EncodeOgg(const std::string& path, const std::vector<int16_t>& samples, int channels, int rate);

// The granule position (frames) of the last page of an Ogg file, and a copy of the file with it replaced
// (checksum recomputed).
int64_t LastGranule(const std::string& ogg);
std::string WithLastGranule(const std::string& ogg, int64_t granule);
// Offsets of every page of an Ogg file.
std::vector<size_t> OggPages(const std::string& ogg);

// Deterministic noise and a tone.
std::vector<int16_t> NoiseSamples(size_t count, uint32_t seed);
std::vector<int16_t> ToneSamples(size_t frames, int channels, int rate, double hz, double amplitude);

}  // namespace kbz::test
