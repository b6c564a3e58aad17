// Fault runs of the real program: the headless faults (no display, refused mode, lost surfaces, no sound
// device), a module that logs megabytes, a console flooded with lines, and every loader fed zero-sized,
// truncated, oversized and random files. Each run must end with the documented line and a host that keeps
// running to its last frame (or, for a failed start-up, ends without a crash).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/run_host.h"

namespace kbz::test {
namespace {

using Env = std::map<std::string, std::string>;

RunResult RunRobust(const TempDir& dir, std::vector<std::string> args, const Env& env = {}) {
  std::vector<std::string> all = {"--headless", "--module", TestModulePath("robust_module")};
  all.insert(all.end(), args.begin(), args.end());
  return RunKebzo(all, dir.path(), env);
}

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// A fault shows as the crash report's exit status 70 and its report on standard error (or, for a signal the
// host does not catch, as 128 + the signal number); sanitizer reports go to standard error.
void ExpectNoCrash(const RunResult& r) {
  EXPECT_LT(r.exitCode, 128) << r.err;
  EXPECT_NE(r.exitCode, 70) << r.err;
  EXPECT_FALSE(Contains(r.err, "*** kebzo crashed ***")) << r.err;
  EXPECT_FALSE(Contains(r.err, "Sanitizer")) << r.err;
  EXPECT_FALSE(Contains(r.err, "runtime error")) << r.err;
}

void ExpectRanTo(const RunResult& r, int frames) {
  ExpectNoCrash(r);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "robust: shutdown after " + std::to_string(frames) + " updates"))
      << r.out.substr(0, 4000);
}

// The seed of the random files: printed, and taken from KEBZO_TEST_SEED when set.
uint32_t Seed() {
  static const uint32_t seed = [] {
    const char* text = std::getenv("KEBZO_TEST_SEED");
    const uint32_t s = text != nullptr ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 20240611u;
    std::printf("fault tests: random files from seed %u (KEBZO_TEST_SEED)\n", s);
    return s;
  }();
  return seed;
}

std::string RandomBytes(size_t size, uint32_t salt) {
  std::mt19937 random(Seed() ^ salt);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(random() & 0xFF);
  return out;
}

void U16(std::string* b, uint32_t v) { *b += static_cast<char>(v & 0xFF), *b += static_cast<char>(v >> 8 & 0xFF); }
void U32(std::string* b, uint32_t v) { U16(b, v & 0xFFFF), U16(b, v >> 16); }

// A seed file of the fuzz corpus without its first byte (the image target's extension choice).
std::string SeedFile(const std::string& target, const std::string& name, bool dropFirst) {
  const std::string bytes = ReadFile(std::string(KEBZO_FUZZ_SEEDS_DIR) + "/" + target + "/" + name);
  EXPECT_FALSE(bytes.empty()) << target << "/" << name;
  return dropFirst && !bytes.empty() ? bytes.substr(1) : bytes;
}

std::string Wav(uint32_t formatSize, uint32_t channels, uint32_t bytesPerSecond, uint32_t bits, uint32_t dataBytes,
                size_t actualData) {
  std::string b = "RIFF";
  U32(&b, 36 + static_cast<uint32_t>(actualData));
  b += "WAVEfmt ";
  U32(&b, formatSize);
  U16(&b, 1), U16(&b, channels), U32(&b, 22050), U32(&b, bytesPerSecond), U16(&b, 4), U16(&b, bits);
  b += "data";
  U32(&b, dataBytes);
  return b + std::string(actualData, '\x11');
}

// ---- The headless faults.

struct FaultCase {
  const char* name;
  std::vector<std::string> args;
  const char* settings;            // KBZ_R_SETTINGS
  std::vector<std::string> lines;  // each must appear in the output
  bool startupFails;
};

class Faults : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override { dir_.AddImageDecoder(); }
  TempDir dir_;
};

TEST_P(Faults, EndWithTheDocumentedLine) {
  const FaultCase& c = GetParam();
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"--frames", "6"});
  const RunResult r = RunRobust(dir_, args, {{"KBZ_R_SETTINGS", c.settings}});
  for (const std::string& line : c.lines) EXPECT_TRUE(Contains(r.out, line)) << "missing '" << line << "'\n" << r.out;
  if (c.startupFails) {
    ExpectNoCrash(r);
    EXPECT_FALSE(Contains(r.out, "robust: init done")) << r.out;
  } else {
    ExpectRanTo(r, 6);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Headless, Faults,
    ::testing::Values(
        FaultCase{"NoDisplay", {"--fault", "no-display"}, "320 240 32 1", {"<= [FATAL] DirectX5+ not detected"}, true},
        FaultCase{
            "RefusedMode",
            {"--modes", "320x200x8"},
            "640 480 32 0",
            {"=> degrading to 24-bits.", "=> degrading to 16-bits.", "<= [FAIL] SetDisplayMode 640x480x16x failed"},
            true},
        FaultCase{"LostBackBuffer",
                  {"--fault", "lost-back@3"},
                  "320 240 32 1",
                  {"Lock Failed, restoring surface..", "Restore & Lock ok."},
                  false},
        FaultCase{"LostBackBufferForGood",
                  {"--fault", "lost-back-hard@3"},
                  "640 480 16 0",
                  {"Lock Failed, restoring surface.."},
                  false},
        FaultCase{"LostFrontBuffer",
                  {"--fault", "lost-front@3"},
                  "800 600 24 0",
                  {"Blit failed: 0x887601c2", "bb -> fb blit: 0x887601c2"},
                  false},
        FaultCase{
            "NoSoundDevice", {"--fault", "no-sound"}, "320 240 32 1", {"-Sound Init Error: audio not enabled."}, false},
        FaultCase{
            "EverySurfaceLostAtOnce",
            {"--fault", "lost-back@2", "--fault", "lost-front@2", "--fault", "lost-back-hard@4", "--fault", "no-sound"},
            "320 240 32 1",
            {"Lock Failed, restoring surface..", "Blit failed: 0x887601c2"},
            false}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// Sounds cached with no sound device are empty records the module can still play (nothing starts).
TEST(FaultRuns, SoundsWithoutADevice) {
  TempDir dir;
  dir.AddImageDecoder();
  dir.Write("beep.wav", Wav(16, 1, 44100, 16, 200, 200));
  const RunResult r = RunRobust(dir, {"--fault", "no-sound", "--frames", "3"}, {{"KBZ_R_LOAD", "s:beep.wav"}});
  ExpectRanTo(r, 3);
  EXPECT_TRUE(Contains(r.out, "robust: sound beep.wav record")) << r.out;
  EXPECT_TRUE(Contains(r.out, "robust: start sound 0 -> -1")) << r.out;
}

// ---- Floods.

TEST(FaultRuns, ModuleThatLogsMegabytes) {
  TempDir dir;
  dir.AddImageDecoder();
  dir.Write("kebzo.ini", "log_to_file 1\n");
  const RunResult r = RunRobust(dir, {"--frames", "2"}, {{"KBZ_R_LOG_MB", "4"}});
  ExpectRanTo(r, 2);
  EXPECT_GT(r.out.size(), 4u << 20);
  // The one-megabyte message is cut to 1023 characters; completed lines reach the file.
  EXPECT_TRUE(Contains(r.out, std::string(1023, 'g') + "robust: logged 4 megabytes")) << "message not cut";
  const std::string file = dir.Read("kbz.log");
  EXPECT_TRUE(Contains(file, "robust: logged 4 megabytes"));
  EXPECT_TRUE(Contains(file, "robust: shutdown after 2 updates"));
}

TEST(FaultRuns, ConsoleFloodedWithTenThousandLines) {
  TempDir dir;
  dir.AddImageDecoder();
  dir.Write("kebzo.ini", "enable_console 1\n");
  // Open the console (key 220), then enter 10000 lines of two characters each, 100 per pass; meanwhile the
  // module logs 10000 lines in one frame, which the open console shows. Page Up scrolls back as far as it
  // goes, the overlay is switched on and off, the history is walked past both ends.
  std::string script = "0 key down 220\n0 key up 220\n";
  for (int i = 0; i < 10000; ++i) {
    const int pass = 1 + i / 100;
    script += std::to_string(pass) + " char " + std::to_string('a' + i % 26) + "\n";
    script += std::to_string(pass) + " char " + std::to_string('0' + i % 10) + "\n";
    script += std::to_string(pass) + " key down 13\n" + std::to_string(pass) + " key up 13\n";
  }
  for (int i = 0; i < 600; ++i) script += "101 key down 33\n101 key up 33\n";        // Page Up
  for (int i = 0; i < 200; ++i) script += "102 key down 38\n102 key up 38\n";        // Up through the history
  script += "103 key down 112\n103 key up 112\n104 key down 112\n104 key up 112\n";  // F1 twice
  script += "105 key down 35\n105 key up 35\n";                                      // End
  dir.Write("input.txt", script);
  const RunResult r = RunRobust(dir, {"--frames", "110", "--input", "input.txt"},
                                {{"KBZ_R_LOG_LINES", "10000"}, {"KBZ_R_LOAD", "f:missing-font.txt"}});
  ExpectRanTo(r, 110);
  EXPECT_TRUE(Contains(r.out, "robust: flood line 9999"));
  EXPECT_TRUE(Contains(r.out, "10000 console lines")) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
}

// ---- Bad files for every loader.

struct BadFile {
  const char* name;                // test name
  char kind;                       // 'b' bitmap, 'f' font, 's' sound
  const char* file;                // the file's name in the game folder
  std::string (*make)();           // its contents
  std::vector<std::string> anyOf;  // the caching line holds one of these; empty: any outcome, no crash
};

std::string Empty() { return std::string(); }
std::string Random200() { return RandomBytes(200, 1); }
std::string Random64k() { return RandomBytes(65536, 2); }

std::string PngTruncated() {
  const std::string png = SeedFile("image", "rgba.png", true);
  return png.substr(0, png.size() / 2);
}
std::string PngHuge() {
  // Signature and a header claiming 60000 x 60000, then the end.
  std::string b("\x89PNG\r\n\x1a\n", 8);
  b += std::string("\0\0\0\x0dIHDR", 8);
  b += std::string("\0\0\xea\x60\0\0\xea\x60\x08\x06\0\0\0", 13);
  b += std::string("\0\0\0\0", 4);  // a wrong checksum as well
  return b + std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
}
std::string KanTruncated() { return "kbz anim\n3\nframe.png\n"; }
std::string KanHugeCount() { return "kbz anim\n2147483647\nframe.png\n"; }
std::string KanRandomFrames() { return "kbz anim\r\n2\r\n" + RandomBytes(300, 3) + "\r\n"; }
std::string KftTruncated() {
  std::string b("KBZ_Font_v2\0desc\0", 17);
  U32(&b, 1), U32(&b, 2), U32(&b, 3);
  return b + std::string(100, '\0');
}
std::string KftHugeGlyph() {
  std::string b("KBZ_Font_v1\0\0", 13);
  U32(&b, 1), U32(&b, 2), U32(&b, 3);
  b += std::string(256, '\0');
  U16(&b, 0), U16(&b, 0), U16(&b, 0xFFFF), U16(&b, 0xFFFF);
  return b + std::string(64, '\x7f');
}
std::string KftLongDescription() { return std::string("KBZ_Font_v2\0", 12) + std::string(5000, 'd'); }
std::string TextFontOneLine() { return "frame.png\r\n"; }
std::string TextFontBadImage() { return "random.png\r\n32\r\n126\r\n"; }
std::string WavShortHeader() { return Wav(16, 2, 176400, 16, 400, 0).substr(0, 30); }
std::string WavTruncatedData() { return Wav(16, 2, 176400, 16, 400000, 100); }
std::string WavHugeData() { return Wav(16, 2, 176400, 16, 0x7FFFFFFF, 64); }
std::string WavZeroChannels() { return Wav(16, 0, 176400, 16, 64, 64); }
std::string WavZeroBits() { return Wav(16, 2, 176400, 0, 64, 64); }
std::string WavBadFormat() { return Wav(40, 2, 176400, 16, 64, 64); }
std::string OggTruncated() {
  const std::string ogg = SeedFile("ogg", "stereo-22050", false);
  return ogg.substr(0, ogg.size() * 2 / 3);
}
std::string OggBadPages() { return "OggS" + RandomBytes(4000, 4); }

const char kBitmapFailed[] = "failed: bad or unfound file";
// The mixer's own verdict on a file it cannot use; the sound cache's line follows it.
const char kSoundFailed[] = " FAILED";

class BadFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadFiles, CostOneLineAndAnEmptyRecord) {
  const BadFile& c = GetParam();
  TempDir dir;
  dir.AddImageDecoder();
  dir.Write("frame.png", SeedFile("image", "rgba.png", true));
  dir.Write("random.png", RandomBytes(500, 5));
  dir.Write(c.file, c.make());
  const std::string load = std::string(1, c.kind) + ":" + c.file;
  // Cached twice: the second request returns the same record without touching the file again.
  const RunResult r = RunRobust(dir, {"--frames", "4"}, {{"KBZ_R_LOAD", load + ";" + load}});
  ExpectRanTo(r, 4);
  const std::string what = c.kind == 'b' ? "bitmap" : c.kind == 'f' ? "font" : "sound";
  // What the load logged: from its caching line to the module's report of the record it got.
  const std::string prefix = "..caching " + what + " '" + c.file + "' ";
  const std::string report = "robust: " + what + " " + c.file + " record";
  const size_t start = r.out.find(prefix);
  const size_t end = r.out.find(report);
  ASSERT_NE(start, std::string::npos) << r.out;
  ASSERT_NE(end, std::string::npos) << r.out;
  ASSERT_LT(start, end);
  const std::string logged = r.out.substr(start, end - start);
  EXPECT_EQ(r.out.find(prefix, start + 1), std::string::npos) << "cached twice:\n" << r.out;
  if (!c.anyOf.empty()) {
    const bool documented =
        std::any_of(c.anyOf.begin(), c.anyOf.end(), [&](const std::string& s) { return Contains(logged, s); });
    EXPECT_TRUE(documented) << "logged: '" << logged << "'";
  }
  EXPECT_TRUE(Contains(r.out, "robust: " + what + " " + c.file + " record")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    EveryLoader, BadFiles,
    ::testing::Values(
        BadFile{"PngZeroSized", 'b', "bad.png", Empty, {kBitmapFailed}},
        BadFile{"PngRandom", 'b', "bad.png", Random200, {kBitmapFailed}},
        BadFile{"PngTruncated", 'b', "bad.png", PngTruncated, {kBitmapFailed}},
        BadFile{"PngHugeSize", 'b', "bad.png", PngHuge, {kBitmapFailed}},
        BadFile{"JpegRandom", 'b', "bad.jpg", Random64k, {kBitmapFailed}},
        BadFile{"KanZeroSized", 'b', "bad.kan", Empty, {"failed, bad format (1)."}},
        BadFile{"KanRandom", 'b', "bad.kan", Random200, {"failed, bad format (2)."}},
        BadFile{"KanTruncated", 'b', "bad.kan", KanTruncated, {"(3 frames) (-> 1 frames)"}},
        BadFile{"KanHugeFrameCount", 'b', "bad.kan", KanHugeCount, {"failed"}},
        BadFile{"KanRandomFrameNames", 'b', "bad.kan", KanRandomFrames, {}},
        BadFile{"KftZeroSized", 'f', "bad.kft", Empty, {kBitmapFailed}},
        BadFile{"KftRandom", 'f', "bad.kft", Random200, {"(bad header)failed: bad or unfound file"}},
        BadFile{"KftTruncated", 'f', "bad.kft", KftTruncated, {kBitmapFailed}},
        BadFile{"KftHugeGlyph", 'f', "bad.kft", KftHugeGlyph, {kBitmapFailed}},
        BadFile{"KftDescriptionWithoutEnd", 'f', "bad.kft", KftLongDescription, {kBitmapFailed}},
        BadFile{"TextFontZeroSized", 'f', "bad.txt", Empty, {kBitmapFailed}},
        BadFile{"TextFontRandom", 'f', "bad.txt", Random64k, {kBitmapFailed}},
        BadFile{"TextFontTruncated", 'f', "bad.txt", TextFontOneLine, {kBitmapFailed}},
        BadFile{"TextFontRandomImage", 'f', "bad.txt", TextFontBadImage, {kBitmapFailed}},
        BadFile{"WavZeroSized", 's', "bad.wav", Empty, {kSoundFailed}},
        BadFile{"WavRandom", 's', "bad.wav", Random200, {kSoundFailed}},
        BadFile{"WavShortHeader", 's', "bad.wav", WavShortHeader, {kSoundFailed}},
        BadFile{"WavBadFormatSize", 's', "bad.wav", WavBadFormat, {"Unsupported or BAD sample format FAILED"}},
        BadFile{"WavTruncatedData", 's', "bad.wav", WavTruncatedData, {kSoundFailed}},
        BadFile{"WavHugeData", 's', "bad.wav", WavHugeData, {kSoundFailed}},
        BadFile{"WavZeroChannels", 's', "bad.wav", WavZeroChannels, {kSoundFailed}},
        BadFile{"WavZeroBits", 's', "bad.wav", WavZeroBits, {kSoundFailed}},
        BadFile{"OggZeroSized", 's', "bad.ogg", Empty, {kSoundFailed}},
        BadFile{"OggRandom", 's', "bad.ogg", Random64k, {"Input does not appear to be an Ogg bitstream."}},
        BadFile{"OggBadPages", 's', "bad.ogg", OggBadPages, {"Input does not appear to be an Ogg bitstream."}},
        BadFile{"OggTruncated", 's', "bad.ogg", OggTruncated, {}}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kbz::test
