// Sample loading: WAV chunks, formats, conversions and the derived rate, Ogg Vorbis decoded or streamed by size and
// flags, the path rules, the table's limits, and damaged files that must end in a log line and an empty record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audio_files.h"
#include "audio_fixture.h"
#include "support/run_host.h"

namespace kbz::test {
namespace {

using namespace zaxo;

// The fixture's log capture (TakeLines, TakeText) is what lets these tests compare every line a
// load prints.
class ZaxoLoad : public MixerTest {
 protected:
  // All files go into this test's own temporary directory, so paths never collide across tests.
  std::string Path(const std::string& name) { return dir_.File(name); }
  // An Ogg file of seconds of a tone; the test is skipped without oggenc.
  std::string MakeOgg(const std::string& name, double seconds, int channels = 2, int rate = 44100) {
    const std::string path = Path(name);
    // An empty path signals that encoding failed; every caller asserts it is non-empty before
    // going on.
    if (!EncodeOgg(path, ToneSamples(static_cast<size_t>(seconds * rate), channels, rate, 440.0, 9000.0), channels,
                   rate))
      return "";
    return path;
  }
  TempDir dir_;
};

TEST_F(ZaxoLoad, WavFormatMessagesAndData) {
  const struct {
    uint16_t channels;
    uint32_t rate;
    size_t bytes;
    const char* message;
  } cases[] = {{2, 44100, 176400, " 44100/16/2 WAV (1.00s)"},
               {1, 22050, 44100, " 22050/16/1 WAV (1.00s)"},
               {1, 44100, 22050, " 44100/16/1 WAV (0.25s)"}};
  for (const auto& c : cases) {
    // Rate and channels are in the name, so each case is a distinct path and a distinct record.
    const std::string path = Path("s" + std::to_string(c.rate) + "_" + std::to_string(c.channels) + ".wav");
    const std::vector<int16_t> samples = NoiseSamples(c.bytes / 2, 3);
    WavHeader header;
    header.channels = c.channels;
    header.rate = c.rate;
    WriteWav(path, header, samples);
    Sample* s = ZAXO_LoadSample(path.c_str(), 0);
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"ZAXO sample <- '" + path + "'", c.message, " ok\n"}));
    EXPECT_EQ(s->type, SAMPLE_PCM);
    EXPECT_EQ(s->channels, c.channels);
    EXPECT_EQ(s->rate, static_cast<int32_t>(c.rate));
    EXPECT_EQ(s->bits, 16);
    ASSERT_EQ(s->dataBytes, static_cast<int32_t>(c.bytes));
    EXPECT_EQ(std::memcmp(s->data, samples.data(), c.bytes), 0);
    EXPECT_EQ(s->loadFlags, 0);
    // The same path is the same record, loaded once; another case is another sample.
    EXPECT_EQ(ZAXO_LoadSample(path.c_str(), LOAD_STREAM), s);
    EXPECT_TRUE(TakeLines().empty());
  }
}

// WAV files as tools write them, chunk by chunk.
std::string Le(uint64_t value, int bytes) {
  std::string out;
  // Little-endian, low byte first: Le(0x123456, 3) yields the bytes 0x56, 0x34, 0x12.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}
// A chunk with its header and, after an odd size, its pad byte. size < 0: the body's own size.
std::string Chunk(const std::string& tag, const std::string& body, int64_t size = -1) {
  // A size of 0 or more writes a header that can claim more or less than the body holds; the pad
  // still follows from the body's real length.
  std::string out = tag + Le(static_cast<uint64_t>(size >= 0 ? size : static_cast<int64_t>(body.size())), 4) + body;
  if (body.size() % 2 != 0) out.push_back('\0');
  return out;
}
// The body of a format chunk: 16 bytes, 18 with an empty extension, 40 for the extensible form (the format
// code then goes into the sub-format).
std::string FormatBody(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, int size = 16) {
  // The block is the bytes per frame, and the byte rate is computed in 64 bits before its low 4
  // bytes are written.
  const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
  // For the 40-byte form the tag becomes 0xFFFE, which is the 65534 that appears in the refusal
  // message.
  std::string body = Le(size == 40 ? 0xFFFE : format, 2) + Le(channels, 2) + Le(rate, 4) +
                     Le(uint64_t{rate} * block, 4) + Le(block, 2) + Le(bits, 2);
  if (size == 18) body += Le(0, 2);
  if (size == 40)
    body += Le(22, 2) + Le(bits, 2) + Le(channels == 1 ? 4 : 3, 4) + Le(format, 2) +
            std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  return body;
}
// The RIFF size counts the "WAVE" tag plus every chunk.
std::string Riff(const std::string& chunks) { return "RIFF" + Le(4 + chunks.size(), 4) + "WAVE" + chunks; }

TEST_F(ZaxoLoad, WavLayoutsAsToolsWriteThem) {
  const std::vector<int16_t> pcm = {0, 1, -1, 32767, -32768, 1234};
  const std::string pcmBytes = PcmBytes(pcm);
  const std::string list = Chunk("LIST", "INFOISFT" + Le(9, 4) + "Lavf60.3" + std::string(1, '\0') + "x");
  // 8-bit: unsigned, 128 is zero.
  const std::string eight("\x80\x00\xFF\x81\x7F\x01", 6);
  // 8-bit maps to (byte - 128) x 256: 0x00 gives -32768, 0xFF gives 32512, 0x81 gives 256, 0x01
  // gives -32512.
  const std::vector<int16_t> eightPcm = {0, -32768, 32512, 256, -256, -32512};
  // 24-bit: rounded to the nearest step, halves upward, clipped at the top.
  const std::string b24 =
      Le(0x7FFFFF, 3) + Le(0x800000, 3) + Le(0x000080, 3) + Le(0x00007F, 3) + Le(0xFFFF80, 3) + Le(0x123456, 3);
  // Dividing by 256: 0x7FFFFF rounds to 32768 and is clipped to 32767; 0x80 (0.5) rounds up to 1;
  // 0x7F rounds to 0; 0xFFFF80 (-0.5) rounds up to 0.
  const std::vector<int16_t> b24Pcm = {32767, -32768, 1, 0, 0, 0x1234};
  const std::string b32 =
      Le(0x7FFFFFFF, 4) + Le(0x80000000, 4) + Le(0x8000, 4) + Le(0x7FFF, 4) + Le(0xFFFF8000, 4) + Le(0x12345678, 4);
  // The same rules with a divisor of 65536: 0x8000 gives 1, 0x7FFF gives 0, 0xFFFF8000 (-0.5)
  // gives 0, and 0x12345678 gives 0x1234.
  const std::vector<int16_t> b32Pcm = {32767, -32768, 1, 0, 0, 0x1234};
  // Float: x 32768, rounded to nearest (halves to even), clipped; not a number is silence.
  const auto floats = [](std::initializer_list<float> values) {
    std::string out;
    for (float f : values) {
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      out += Le(bits, 4);
    }
    return out;
  };
  const std::string fl = floats({1.0f, -1.0f, 0.5f, 2.0f, -3.0f, std::nanf(""), 1.5f / 32768, -0.25f / 32768});
  // Worked values: 1.0 x 32768 is clipped to 32767; 1.5/32768 scales to 1.5, whose even neighbour
  // is 2; -0.25/32768 rounds to 0.
  const std::vector<int16_t> flPcm = {32767, -32768, 16384, 32767, -32768, 0, 2, 0};
  // An empty reason leaves out the middle line, for files that are refused as not whole rather
  // than for a named format.
  const auto refused = [](const std::string& reason) {
    std::vector<std::string> lines = {" Unsupported or BAD sample format"};
    if (!reason.empty()) lines.push_back(reason);
    lines.push_back(" FAILED\n");
    return lines;
  };
  // Six samples in 12 bytes are far under a hundredth of a second, hence 0.00s.
  const std::vector<std::string> stereo16 = {" 22050/16/2 WAV (0.00s)", " ok\n"};
  const std::string fmt1 = Chunk("fmt ", FormatBody(1, 1, 22050, 16));
  // Refusals cover cut files: the extensible format cut to 24 bytes has no sub-format; a 14-byte
  // format is below the 16-byte minimum; chunks that claim 0x7FFFFFF0, 13 (against 12 present) or
  // 0xFFFFFFFF bytes run past the end; and "dat" cuts a header short.
  const struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;  // after "ZAXO sample <- '...'"
    int32_t channels;
    std::vector<int16_t> data;  // empty: refused
  } cases[] = {
      {"canonical", WavBytes(WavHeader{16, 2, 22050, 16}, pcmBytes), stereo16, 2, pcm},
      {"list before data", Riff(Chunk("fmt ", FormatBody(1, 2, 22050, 16)) + list + Chunk("data", pcmBytes)), stereo16,
       2, pcm},
      {"list before fmt", Riff(list + Chunk("fmt ", FormatBody(1, 2, 22050, 16)) + Chunk("data", pcmBytes)), stereo16,
       2, pcm},
      {"odd chunk and its pad byte",
       Riff(Chunk("fmt ", FormatBody(1, 2, 22050, 16)) + Chunk("junk", "abc") + Chunk("data", pcmBytes)), stereo16, 2,
       pcm},
      {"fact chunk and an 18-byte format",
       Riff(Chunk("fmt ", FormatBody(1, 2, 22050, 16, 18)) + Chunk("fact", Le(3, 4)) + Chunk("data", pcmBytes)),
       stereo16, 2, pcm},
      {"data before fmt", Riff(Chunk("data", pcmBytes) + Chunk("fmt ", FormatBody(1, 2, 22050, 16))), stereo16, 2, pcm},
      {"extensible 16-bit", Riff(Chunk("fmt ", FormatBody(1, 2, 22050, 16, 40)) + Chunk("data", pcmBytes)), stereo16, 2,
       pcm},
      {"extensible 24-bit",
       Riff(Chunk("fmt ", FormatBody(1, 1, 48000, 24, 40)) + list + Chunk("data", b24)),
       {" 48000/24/1 WAV (0.00s)", " ok\n"},
       1,
       b24Pcm},
      {"32-bit integer",
       Riff(Chunk("fmt ", FormatBody(1, 2, 44100, 32)) + Chunk("data", b32)),
       {" 44100/32/2 WAV (0.00s)", " ok\n"},
       2,
       b32Pcm},
      {"float",
       Riff(Chunk("fmt ", FormatBody(3, 1, 8000, 32, 18)) + Chunk("fact", Le(8, 4)) + Chunk("data", fl)),
       {" 8000/32/1 WAV (0.00s)", " ok\n"},
       1,
       flPcm},
      {"extensible float",
       Riff(Chunk("fmt ", FormatBody(3, 2, 8000, 32, 40)) + Chunk("data", fl)),
       {" 8000/32/2 WAV (0.00s)", " ok\n"},
       2,
       flPcm},
      {"8-bit", WavBytes(WavHeader{16, 1, 11025, 8}, eight), {" 11025/8/1 WAV (0.00s)", " ok\n"}, 1, eightPcm},
      {"3 channels",
       Riff(Chunk("fmt ", FormatBody(1, 3, 22050, 16)) + Chunk("data", pcmBytes)),
       refused(" (3 channels)"),
       0,
       {}},
      {"ADPCM",
       Riff(Chunk("fmt ", FormatBody(2, 1, 22050, 4, 18)) + Chunk("data", pcmBytes)),
       refused(" (format 2)"),
       0,
       {}},
      {"extensible of another kind",
       Riff(Chunk("fmt ", FormatBody(2, 1, 22050, 16, 40)) + Chunk("data", pcmBytes)),
       refused(" (format 2)"),
       0,
       {}},
      {"extensible without its sub-format",
       Riff(Chunk("fmt ", FormatBody(1, 1, 22050, 16, 40).substr(0, 24)) + Chunk("data", pcmBytes)),
       refused(" (format 65534 without its sub-format)"),
       0,
       {}},
      {"64-bit float",
       Riff(Chunk("fmt ", FormatBody(3, 1, 22050, 64)) + Chunk("data", pcmBytes)),
       refused(" (64-bit float)"),
       0,
       {}},
      {"12-bit",
       Riff(Chunk("fmt ", FormatBody(1, 1, 22050, 12)) + Chunk("data", pcmBytes)),
       refused(" (12-bit samples)"),
       0,
       {}},
      {"rate zero",
       Riff(Chunk("fmt ", FormatBody(1, 1, 0, 16)) + Chunk("data", pcmBytes)),
       refused(" (rate 0)"),
       0,
       {}},
      {"no data chunk", Riff(fmt1 + list), refused(""), 0, {}},
      {"no format chunk", Riff(list + Chunk("data", pcmBytes)), refused(""), 0, {}},
      {"format chunk of 14 bytes",
       Riff(Chunk("fmt ", FormatBody(1, 1, 22050, 16).substr(0, 14)) + Chunk("data", pcmBytes)),
       refused(""),
       0,
       {}},
      {"skipped chunk beyond the file",
       Riff(fmt1 + Chunk("LIST", "INFO", 0x7FFFFFF0) + Chunk("data", pcmBytes)),
       refused(""),
       0,
       {}},
      {"data beyond the file", Riff(fmt1 + Chunk("data", pcmBytes, 13)), refused(""), 0, {}},
      {"format beyond the file", Riff(Chunk("fmt ", FormatBody(1, 1, 22050, 16), 0xFFFFFFFF)), refused(""), 0, {}},
      {"cut in a chunk header", Riff(fmt1 + "dat"), refused(""), 0, {}},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The index keeps each case's path unique, so no case is answered from another's cached
    // record.
    const std::string path = Path("layout" + std::to_string(i++) + ".wav");
    WriteFile(path, c.bytes);
    Sample* s = ZAXO_LoadSample(path.c_str(), 0);
    std::vector<std::string> lines = c.lines;
    lines.insert(lines.begin(), "ZAXO sample <- '" + path + "'");
    EXPECT_EQ(TakeLines(), lines);
    // A refused record still keeps the path as its name.
    EXPECT_STREQ(s->name, path.c_str());
    if (c.data.empty()) {
      EXPECT_EQ(s->type, SAMPLE_NULL);
      EXPECT_EQ(s->data, nullptr);
      EXPECT_EQ(s->dataBytes, 0);
      EXPECT_EQ(s->channels, 0);
      continue;
    }
    EXPECT_EQ(s->type, SAMPLE_PCM);
    EXPECT_EQ(s->channels, c.channels);
    EXPECT_EQ(s->bits, 16);
    // Whatever the source width, the stored data is 16-bit, two bytes per sample.
    ASSERT_EQ(s->dataBytes, static_cast<int32_t>(c.data.size() * 2));
    std::vector<int16_t> got(c.data.size());
    std::memcpy(got.data(), s->data, got.size() * 2);
    EXPECT_EQ(got, c.data);
  }
}

TEST_F(ZaxoLoad, WavRatesAndSizesOfConvertedData) {
  // The rate comes from the bytes per second as before; the size is that of the 16-bit data, whole samples only.
  const struct {
    uint16_t format;
    uint16_t bits;
    uint32_t rate;
    uint16_t channels;
    size_t dataBytes;
    int32_t pcmBytes;
    const char* message;
  } cases[] = {{1, 8, 22050, 2, 44100, 88200, " 22050/8/2 WAV (1.00s)"},
               {1, 24, 48000, 2, 288000 + 2, 192000, " 48000/24/2 WAV (1.00s)"},
               {3, 32, 44100, 1, 44100 * 2 + 3, 44100, " 44100/32/1 WAV (0.50s)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string path = Path("rate" + std::to_string(c.bits) + ".wav");
    WriteFile(path, Riff(Chunk("fmt ", FormatBody(c.format, c.channels, c.rate, c.bits)) +
                         Chunk("data", std::string(c.dataBytes, '\0'))));
    Sample* s = ZAXO_LoadSample(path.c_str(), 0);
    // Index 1 is the format line that follows the "<-" line.
    EXPECT_EQ(TakeLines()[1], c.message);
    EXPECT_EQ(s->rate, static_cast<int32_t>(c.rate));
    EXPECT_EQ(s->bits, 16);
    EXPECT_EQ(s->dataBytes, c.pcmBytes);
  }
}

TEST_F(ZaxoLoad, BadWavFilesGiveANamedEmptyRecord) {
  const std::string data(400, '\x11');
  // Copies a default header and applies one change, so each case differs from a valid file in
  // exactly one field.
  const auto header = [](auto change) {
    WavHeader h;
    change(h);
    return h;
  };
  // Besides the cut files, "toolong" claims 401 bytes against 400 present, "huge" claims
  // 0x7FFFFFF0, and 0x80000000 would be negative as an int32_t.
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;  // the refusal's second piece; empty for a file that is not whole
  } cases[] = {
      {"empty", "", ""},
      {"short", WavBytes(WavHeader{}, "").substr(0, 43), ""},
      {"format size beyond its chunk", WavBytes(header([](WavHeader& h) { h.formatSize = 18; }), data), ""},
      {"channels0", WavBytes(header([](WavHeader& h) { h.channels = 0; }), data), " (0 channels)"},
      {"channels3", WavBytes(header([](WavHeader& h) { h.channels = 3; }), data), " (3 channels)"},
      {"bits4", WavBytes(header([](WavHeader& h) { h.bits = 4; }), data), " (4-bit samples)"},
      {"bits0", WavBytes(header([](WavHeader& h) { h.bits = 0; }), data), " (0-bit samples)"},
      {"toolong", WavBytes(header([](WavHeader& h) { h.dataBytes = 401; }), data), ""},
      {"huge", WavBytes(header([](WavHeader& h) { h.dataBytes = 0x7FFFFFF0; }), data), ""},
      {"negative", WavBytes(header([](WavHeader& h) { h.dataBytes = 0x80000000u; }), data), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(std::string(c.name) + ".wav");
    WriteFile(path, c.bytes);
    Sample* s = ZAXO_LoadSample(path.c_str(), 0);
    std::vector<std::string> lines = {"ZAXO sample <- '" + path + "'", " Unsupported or BAD sample format"};
    if (c.reason[0] != '\0') lines.push_back(c.reason);
    lines.push_back(" FAILED\n");
    EXPECT_EQ(TakeLines(), lines);
    EXPECT_STREQ(s->name, path.c_str());
    EXPECT_EQ(s->type, SAMPLE_NULL);
    EXPECT_EQ(s->data, nullptr);
    EXPECT_EQ(s->dataBytes, 0);
    // A failed path stays in the table as its empty record, so a later load neither retries nor
    // logs.
    EXPECT_EQ(ZAXO_LoadSample(path.c_str(), 0), s);  // kept: no second attempt
  }
  // A data size the file does hold is fine, even with bytes left over.
  const std::string path = Path("shorter.wav");
  WriteFile(path, WavBytes(header([](WavHeader& h) { h.dataBytes = 100; }), data));
  // A claim of 100 against 400 present bytes is honoured exactly; the surplus is ignored.
  EXPECT_EQ(ZAXO_LoadSample(path.c_str(), 0)->dataBytes, 100);
}

TEST_F(ZaxoLoad, MissingFileNullRecordsAndTheTableLimit) {
  const std::string missing = Path("missing.wav");
  Sample* m = ZAXO_LoadSample(missing.c_str(), 0);
  EXPECT_EQ(TakeLines(),
            (std::vector<std::string>{"ZAXO sample <- '" + missing + "'", " File not found:", " FAILED\n"}));
  EXPECT_EQ(m->type, SAMPLE_NULL);
  Sample* n = ZAXO_LoadSample("made up", LOAD_NULL | LOAD_STREAM);
  // LOAD_NULL makes an empty record without touching the disk and keeps the flags it was given.
  EXPECT_EQ(TakeLines(), (std::vector<std::string>{"ZAXO sample <- 'made up'", " NULL created ok\n"}));
  EXPECT_EQ(n->loadFlags, LOAD_NULL | LOAD_STREAM);
  EXPECT_EQ(ZAXO_LoadSample("made up", 0), n);
  // The lookup is case-sensitive: "Made up" is a separate record.
  EXPECT_NE(ZAXO_LoadSample("Made up", LOAD_NULL), n);
  // Fill the table: the 513th distinct path and every later one get the shared fallback record.
  int loaded = 3;
  for (; loaded < kMaxSamples; ++loaded) ZAXO_LoadSample(("n" + std::to_string(loaded)).c_str(), LOAD_NULL);
  TakeLines();
  EXPECT_EQ(ZAXO_LoadSample("one more", LOAD_NULL), &FallbackSample());
  EXPECT_EQ(TakeLines(), std::vector<std::string>{"ZAXO Out of free samples.\n"});
  EXPECT_EQ(ZAXO_LoadSample("and another", 0), &FallbackSample());
  // Records fill the table in order, so "n100", the 101st path loaded, sits at index 100.
  EXPECT_EQ(ZAXO_LoadSample("n100", 0), &Samples()[100]);  // known paths are still found
  EXPECT_EQ(FallbackSample().name, nullptr);
}

TEST_F(ZaxoLoad, PathEndingsChooseTheLoader) {
  // A valid WAV under each name: the Ogg loader refuses it, the WAV loader takes it.
  const struct {
    const char* name;
    bool ogg;
  } cases[] = {{"a.ogg", true}, {"b.OGG", true}, {"c.Ogg", true}, {"d.oga", false}, {"e.wav", false}};
  for (const auto& c : cases) {
    const std::string path = Path(c.name);
    WriteWav(path, WavHeader{}, NoiseSamples(100, 1));
    ZAXO_LoadSample(path.c_str(), 0);
    const std::vector<std::string> lines = TakeLines();
    ASSERT_GE(lines.size(), 3u) << c.name;
    if (c.ogg) {
      EXPECT_EQ(lines[1], "Input does not appear to be an Ogg bitstream.\n") << c.name;
      EXPECT_EQ(lines[2], " FAILED\n");
    } else {
      EXPECT_EQ(lines[2], " ok\n") << c.name;
    }
  }
  // A three-character path goes to the WAV loader, even "ogg" itself.
  const std::string cwd = dir_.path();
  // Changing directory lets the bare relative path "ogg" name a file in the temporary directory.
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  WriteWav("ogg", WavHeader{}, NoiseSamples(100, 1));
  ZAXO_LoadSample("ogg", 0);
  EXPECT_EQ(TakeLines().back(), " ok\n");
}

TEST_F(ZaxoLoad, OggIsStreamedOrDecodedBySizeAndFlags) {
  KBZ_NEEDS_OGGENC();
  const std::string base = MakeOgg("base.ogg", 1.0);
  ASSERT_FALSE(base.empty()) << "oggenc failed (scripts/install-deps.sh installs it, with vorbis-tools)";
  const std::string ogg = ReadFile(base);
  // Every case size is at least 100000, so this keeps the padding length below from underflowing.
  ASSERT_LT(ogg.size(), 100000u);
  const struct {
    size_t size;
    int flags;
    bool streamed;
  } cases[] = {{2000000, 0, true},
               {2000000, LOAD_DECODE, false},
               {100000, 0, false},
               {100000, LOAD_STREAM, true},
               {1440000, 0, false},
               {1440001, 0, true},
               {100000, LOAD_DECODE | LOAD_STREAM, true}};
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, flags " << c.flags);
    // The file padded with zeros after its last page to the exact size.
    const std::string path = Path("pad" + std::to_string(i++) + ".ogg");
    WriteFile(path, ogg + std::string(c.size - ogg.size(), '\0'));
    Sample* s = ZAXO_LoadSample(path.c_str(), c.flags);
    const std::vector<std::string> lines = TakeLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], " 44100/16/2 Ogg (1.00s)");
    EXPECT_EQ(lines[2], c.streamed ? " streamed" : " decoded to PCM");
    EXPECT_EQ(lines[3], " ok\n");
    EXPECT_EQ(s->bits, 16);
    EXPECT_EQ(s->channels, 2);
    EXPECT_EQ(s->rate, 44100);
    if (c.streamed) {
      EXPECT_EQ(s->type, SAMPLE_STREAMED);
      // A streamed record holds the file's bytes, so its size is the padded file size, while
      // pcmBytes is the decoded size: 44100 frames x 4 bytes = 176400.
      EXPECT_EQ(s->dataBytes, static_cast<int32_t>(c.size));
      EXPECT_EQ(s->pcmBytes, 176400);
      EXPECT_EQ(std::memcmp(s->data, ogg.data(), ogg.size()), 0);
    } else {
      EXPECT_EQ(s->type, SAMPLE_PCM);
      EXPECT_EQ(s->dataBytes, 176400);
    }
  }
}

TEST_F(ZaxoLoad, OggClaimingMoreThanItHoldsIsSilentAfterItsEndAndCapped) {
  KBZ_NEEDS_OGGENC();
  const std::string base = MakeOgg("claim.ogg", 8.0, 2);
  ASSERT_FALSE(base.empty()) << "oggenc failed (scripts/install-deps.sh installs it, with vorbis-tools)";
  const std::string ogg = ReadFile(base);
  // 8 s at 44100 Hz is 352800 frames.
  const int64_t frames = LastGranule(ogg);
  ASSERT_EQ(frames, 8 * 44100);
  // The last page claims a little more than the stream holds: the decoded size is the claimed one and the
  // rest is silence.
  const std::string longer = Path("longer.ogg");
  WriteFile(longer, WithLastGranule(ogg, frames + 1000));
  Sample* s = ZAXO_LoadSample(longer.c_str(), 0);
  EXPECT_EQ(TakeLines()[3], " ok\n");
  // The claimed length wins: 353800 frames x 4 bytes per stereo frame.
  ASSERT_EQ(s->dataBytes, (frames + 1000) * 4);
  const int16_t* pcm = reinterpret_cast<const int16_t*>(s->data);
  bool tail = true;
  // The check starts 300 frames past the real end and runs to the claimed end.
  for (int64_t i = 2 * (frames + 300); i < 2 * (frames + 1000); ++i) tail = tail && pcm[i] == 0;
  EXPECT_TRUE(tail);
  // An early sample is nonzero, so the decoded part is real audio rather than all silence.
  EXPECT_NE(pcm[1001], 0);
  // Pages missing in the middle: the stream ends early, the claimed length stays and its end is silent.
  const std::vector<size_t> pages = OggPages(ogg);
  ASSERT_GT(pages.size(), 5u);
  const std::string cut = Path("cut.ogg");
  // Drops the pages between the third-last and the last, keeping the last page and so its
  // full-length claim.
  WriteFile(cut, ogg.substr(0, pages[pages.size() - 3]) + ogg.substr(pages.back()));
  Sample* c = ZAXO_LoadSample(cut.c_str(), 0);
  const std::string text = TakeText();
  EXPECT_NE(text.find("\nError Decoding Ogg Vorbis stream\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" ok\n"), std::string::npos);
  ASSERT_EQ(c->dataBytes, frames * 4);
  EXPECT_EQ(reinterpret_cast<const int16_t*>(c->data)[2 * frames - 1], 0);
  // A huge claim: checked in a wide type and capped by the file's size; never a huge allocation.
  // Claims near the largest 64-bit value would overflow the size computed from them.
  for (int64_t claim :
       {int64_t{1} << 40, int64_t{0x7FFFFFFF}, int64_t{0x40000000}, INT64_MAX, INT64_MAX - 1000, INT64_MAX / 4 + 1}) {
    for (int flags : {0, LOAD_STREAM}) {
      const std::string path = Path("huge" + std::to_string(claim) + "_" + std::to_string(flags) + ".ogg");
      WriteFile(path, WithLastGranule(ogg, claim));
      Sample* h = ZAXO_LoadSample(path.c_str(), flags);
      TakeLines();
      // A decoded record is measured by dataBytes and a streamed one by pcmBytes, the size each
      // would play.
      const int32_t length = flags == 0 ? h->dataBytes : h->pcmBytes;
      // The result must exceed the real length yet stay within 256 times the file size and be
      // whole 4-byte stereo frames.
      EXPECT_GT(length, frames * 4);
      EXPECT_LE(int64_t{length}, static_cast<int64_t>(ogg.size()) * 256);
      EXPECT_EQ(length % 4, 0);
    }
  }
}

TEST_F(ZaxoLoad, DamagedOggStreamsNeverCrash) {
  KBZ_NEEDS_OGGENC();
  const std::string base = MakeOgg("damaged.ogg", 8.0, 2);
  ASSERT_FALSE(base.empty()) << "oggenc failed (scripts/install-deps.sh installs it, with vorbis-tools)";
  const std::string ogg = ReadFile(base);
  const std::vector<size_t> pages = OggPages(ogg);
  ASSERT_GT(pages.size(), 6u);
  // Bytes spoiled in the middle (pages fail their checksum: holes), a cut file, and garbage after the headers.
  std::vector<std::string> variants;
  std::string spoiled = ogg;
  // Every seventh byte from 40 bytes into page 3 up to page 5 is flipped, so those pages fail
  // their checksum.
  for (size_t i = pages[3] + 40; i < pages[5]; i += 7) spoiled[i] = static_cast<char>(spoiled[i] ^ 0x5A);
  variants.push_back(spoiled);
  variants.push_back(ogg.substr(0, pages[4] + 100));
  std::string garbage = ogg.substr(0, pages[3]);
  for (int i = 0; i < 20000; ++i) garbage.push_back(static_cast<char>(i * 37));
  variants.push_back(garbage);
  std::string noHeader = ogg;
  // One byte in page 1 is flipped, damaging the headers rather than the audio.
  noHeader[pages[1] + 30] = static_cast<char>(noHeader[pages[1] + 30] ^ 0xFF);
  variants.push_back(noHeader);
  for (size_t v = 0; v < variants.size(); ++v) {
    SCOPED_TRACE(v);
    for (int flags : {0, LOAD_STREAM}) {
      const std::string path = Path("v" + std::to_string(v) + "_" + std::to_string(flags) + ".ogg");
      WriteFile(path, variants[v]);
      Sample* s = ZAXO_LoadSample(path.c_str(), flags);
      const std::string text = TakeText();
      // Either result is accepted; the requirements are a closing line and a size bounded by the
      // file, under both decoding and streaming.
      EXPECT_TRUE(text.find(" ok\n") != std::string::npos || text.find(" FAILED\n") != std::string::npos) << text;
      EXPECT_LE(int64_t{s->dataBytes}, static_cast<int64_t>(variants[v].size()) * 256);
    }
  }
}

}  // namespace
}  // namespace kbz::test
