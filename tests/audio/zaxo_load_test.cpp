// Sample loading: the WAV header and its derived rate, Ogg Vorbis decoded or streamed by size and flags, the
// path rules, the table's limits, and damaged files that must end in a log line and an empty record.
#include <gtest/gtest.h>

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

class ZaxoLoad : public MixerTest {
 protected:
  std::string Path(const std::string& name) { return dir_.File(name); }
  // An Ogg file of seconds of a tone; the test is skipped without oggenc.
  std::string MakeOgg(const std::string& name, double seconds, int channels = 2, int rate = 44100) {
    const std::string path = Path(name);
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

TEST_F(ZaxoLoad, EightBitHeaderLoadsItsBytesUnchanged) {
  const std::string path = Path("eight.wav");
  WavHeader header;
  header.bits = 8;
  header.rate = 11025;
  const std::string bytes = "\x01\x02\x03\x04\x05\x06\x07\x08";
  WriteFile(path, WavBytes(header, bytes));
  Sample* s = ZAXO_LoadSample(path.c_str(), 0);
  EXPECT_EQ(TakeLines()[1], " 11025/8/1 WAV (0.00s)");
  EXPECT_EQ(s->bits, 8);
  EXPECT_EQ(s->rate, 11025);
  ASSERT_EQ(s->dataBytes, 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s->data), 8), bytes);
}

TEST_F(ZaxoLoad, BadWavFilesGiveANamedEmptyRecord) {
  const std::string data(400, '\x11');
  const auto header = [](auto change) {
    WavHeader h;
    change(h);
    return h;
  };
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short", WavBytes(WavHeader{}, "").substr(0, 43)},
      {"format24", WavBytes(header([](WavHeader& h) { h.formatSize = 18; }), data)},
      {"channels0", WavBytes(header([](WavHeader& h) { h.channels = 0; }), data)},
      {"channels3", WavBytes(header([](WavHeader& h) { h.channels = 3; }), data)},
      {"bits4", WavBytes(header([](WavHeader& h) { h.bits = 4; }), data)},
      {"bits0", WavBytes(header([](WavHeader& h) { h.bits = 0; }), data)},
      {"toolong", WavBytes(header([](WavHeader& h) { h.dataBytes = 401; }), data)},
      {"huge", WavBytes(header([](WavHeader& h) { h.dataBytes = 0x7FFFFFF0; }), data)},
      {"negative", WavBytes(header([](WavHeader& h) { h.dataBytes = 0x80000000u; }), data)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(std::string(c.name) + ".wav");
    WriteFile(path, c.bytes);
    Sample* s = ZAXO_LoadSample(path.c_str(), 0);
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"ZAXO sample <- '" + path + "'",
                                                     " Unsupported or BAD sample format", " FAILED\n"}));
    EXPECT_STREQ(s->name, path.c_str());
    EXPECT_EQ(s->type, SAMPLE_NULL);
    EXPECT_EQ(s->data, nullptr);
    EXPECT_EQ(s->dataBytes, 0);
    EXPECT_EQ(ZAXO_LoadSample(path.c_str(), 0), s);  // kept: no second attempt
  }
  // A data size the file does hold is fine, even with bytes left over.
  const std::string path = Path("shorter.wav");
  WriteFile(path, WavBytes(header([](WavHeader& h) { h.dataBytes = 100; }), data));
  EXPECT_EQ(ZAXO_LoadSample(path.c_str(), 0)->dataBytes, 100);
}

TEST_F(ZaxoLoad, MissingFileNullRecordsAndTheTableLimit) {
  const std::string missing = Path("missing.wav");
  Sample* m = ZAXO_LoadSample(missing.c_str(), 0);
  EXPECT_EQ(TakeLines(),
            (std::vector<std::string>{"ZAXO sample <- '" + missing + "'", " File not found:", " FAILED\n"}));
  EXPECT_EQ(m->type, SAMPLE_NULL);
  Sample* n = ZAXO_LoadSample("made up", LOAD_NULL | LOAD_STREAM);
  EXPECT_EQ(TakeLines(), (std::vector<std::string>{"ZAXO sample <- 'made up'", " NULL created ok\n"}));
  EXPECT_EQ(n->loadFlags, LOAD_NULL | LOAD_STREAM);
  EXPECT_EQ(ZAXO_LoadSample("made up", 0), n);
  EXPECT_NE(ZAXO_LoadSample("Made up", LOAD_NULL), n);
  // Fill the table: the 513th distinct path and every later one get the shared fallback record.
  int loaded = 3;
  for (; loaded < kMaxSamples; ++loaded) ZAXO_LoadSample(("n" + std::to_string(loaded)).c_str(), LOAD_NULL);
  TakeLines();
  EXPECT_EQ(ZAXO_LoadSample("one more", LOAD_NULL), &g_fallbackSample);
  EXPECT_EQ(TakeLines(), std::vector<std::string>{"ZAXO Out of free samples.\n"});
  EXPECT_EQ(ZAXO_LoadSample("and another", 0), &g_fallbackSample);
  EXPECT_EQ(ZAXO_LoadSample("n100", 0), &g_samples[100]);  // known paths are still found
  EXPECT_EQ(g_fallbackSample.name, nullptr);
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
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  WriteWav("ogg", WavHeader{}, NoiseSamples(100, 1));
  ZAXO_LoadSample("ogg", 0);
  EXPECT_EQ(TakeLines().back(), " ok\n");
}

TEST_F(ZaxoLoad, OggIsStreamedOrDecodedBySizeAndFlags) {
  const std::string base = MakeOgg("base.ogg", 1.0);
  if (base.empty()) GTEST_SKIP() << "oggenc not available";
  const std::string ogg = ReadFile(base);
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
  const std::string base = MakeOgg("claim.ogg", 8.0, 2);
  if (base.empty()) GTEST_SKIP() << "oggenc not available";
  const std::string ogg = ReadFile(base);
  const int64_t frames = LastGranule(ogg);
  ASSERT_EQ(frames, 8 * 44100);
  // The last page claims a little more than the stream holds: the decoded size is the claimed one and the
  // rest is silence.
  const std::string longer = Path("longer.ogg");
  WriteFile(longer, WithLastGranule(ogg, frames + 1000));
  Sample* s = ZAXO_LoadSample(longer.c_str(), 0);
  EXPECT_EQ(TakeLines()[3], " ok\n");
  ASSERT_EQ(s->dataBytes, (frames + 1000) * 4);
  const int16_t* pcm = reinterpret_cast<const int16_t*>(s->data);
  bool tail = true;
  for (int64_t i = 2 * (frames + 300); i < 2 * (frames + 1000); ++i) tail = tail && pcm[i] == 0;
  EXPECT_TRUE(tail);
  EXPECT_NE(pcm[1001], 0);
  // Pages missing in the middle: the stream ends early, the claimed length stays and its end is silent.
  const std::vector<size_t> pages = OggPages(ogg);
  ASSERT_GT(pages.size(), 5u);
  const std::string cut = Path("cut.ogg");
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
      const int32_t length = flags == 0 ? h->dataBytes : h->pcmBytes;
      EXPECT_GT(length, frames * 4);
      EXPECT_LE(int64_t{length}, static_cast<int64_t>(ogg.size()) * 256);
      EXPECT_EQ(length % 4, 0);
    }
  }
}

TEST_F(ZaxoLoad, DamagedOggStreamsNeverCrash) {
  const std::string base = MakeOgg("damaged.ogg", 8.0, 2);
  if (base.empty()) GTEST_SKIP() << "oggenc not available";
  const std::string ogg = ReadFile(base);
  const std::vector<size_t> pages = OggPages(ogg);
  ASSERT_GT(pages.size(), 6u);
  // Bytes spoiled in the middle (pages fail their checksum: holes), a cut file, and garbage after the headers.
  std::vector<std::string> variants;
  std::string spoiled = ogg;
  for (size_t i = pages[3] + 40; i < pages[5]; i += 7) spoiled[i] = static_cast<char>(spoiled[i] ^ 0x5A);
  variants.push_back(spoiled);
  variants.push_back(ogg.substr(0, pages[4] + 100));
  std::string garbage = ogg.substr(0, pages[3]);
  for (int i = 0; i < 20000; ++i) garbage.push_back(static_cast<char>(i * 37));
  variants.push_back(garbage);
  std::string noHeader = ogg;
  noHeader[pages[1] + 30] = static_cast<char>(noHeader[pages[1] + 30] ^ 0xFF);
  variants.push_back(noHeader);
  for (size_t v = 0; v < variants.size(); ++v) {
    SCOPED_TRACE(v);
    for (int flags : {0, LOAD_STREAM}) {
      const std::string path = Path("v" + std::to_string(v) + "_" + std::to_string(flags) + ".ogg");
      WriteFile(path, variants[v]);
      Sample* s = ZAXO_LoadSample(path.c_str(), flags);
      const std::string text = TakeText();
      EXPECT_TRUE(text.find(" ok\n") != std::string::npos || text.find(" FAILED\n") != std::string::npos) << text;
      EXPECT_LE(int64_t{s->dataBytes}, static_cast<int64_t>(variants[v].size()) * 256);
    }
  }
}

}  // namespace
}  // namespace kbz::test
