// Hot reload end to end: the real program runs headless with --watch while the module itself copies other
// builds over prog.dll at fixed frames, so every run reloads at the same pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/run_host.h"
#include "video/image_file.h"

namespace kbz::test {
namespace {

namespace fs = std::filesystem;

// A short 16-bit mono WAV of silence-free samples, for the channel the first build loops.
std::string ToneWav() {
  const uint32_t frames = 4410, dataBytes = frames * 2;
  std::string b = "RIFF";
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&](uint16_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
  };
  u32(36 + dataBytes);
  b += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(44100);
  u32(88200);
  u16(2);
  u16(16);
  b += "data";
  u32(dataBytes);
  for (uint32_t i = 0; i < frames; ++i) u16(static_cast<uint16_t>((i % 50) < 25 ? 8000 : -8000));
  return b;
}

struct ReloadRun {
  RunResult result;
  RgbImage shot;
  std::vector<std::string> lines;

  bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  int Count(const std::string& line) const { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }
  // Index of the first line equal to text at or after from; -1 when missing.
  int Find(const std::string& text, int from = 0) const {
    for (size_t i = static_cast<size_t>(from < 0 ? 0 : from); i < lines.size(); ++i)
      if (lines[i] == text) return static_cast<int>(i);
    return -1;
  }
};

// A game folder with build A as prog.dll and the other builds beside it under their own names.
class Reload : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.AddImageDecoder();
    fs::copy_file(TestModulePath("reload_module_1"), dir_.File("prog.dll"));
    fs::copy_file(TestModulePath("reload_module_2"), dir_.File("b.dll"));
    fs::copy_file(TestModulePath("reload_module_3"), dir_.File("initfail.dll"));
    fs::copy_file(TestModulePath("reload_module_4"), dir_.File("noupdate.dll"));
    fs::copy_file(TestModulePath("no_export_module"), dir_.File("noexport.dll"));
    dir_.Write("notlib.dll", std::string(200, '#') + "\nthis is no library\n");
    dir_.Write("tone.wav", ToneWav());
  }

  ReloadRun Run(std::vector<std::string> args, const std::map<std::string, std::string>& env) {
    std::vector<std::string> all = {"--headless", "--screenshot", dir_.File("shot.png")};
    all.insert(all.end(), args.begin(), args.end());
    ReloadRun run;
    run.result = RunKebzo(all, dir_.path(), env);
    run.lines = run.result.Lines();
    LoadImageFile(dir_.File("shot.png"), &run.shot);
    return run;
  }

  TempDir dir_;
};

// The colour of build B (red above blue) against that of A (blue above red).
bool ShowsB(const RgbImage& shot) {
  if (shot.width <= 0) return false;
  const uint32_t c = shot.At(shot.width / 2, shot.height / 2);
  return (c >> 16) > (c & 0xFF);
}

TEST_F(Reload, ANewBuildTakesOverKeepingTheCaches) {
  const ReloadRun run = Run({"--watch", "--frames", "120"}, {{"KBZ_RL_SWAPS", "20:b.dll"}});
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_TRUE(run.Has("rl: A init 1, shared=00000000, frame buffer 64x48")) << run.result.out;
  EXPECT_TRUE(run.Has("rl: A copied b.dll over prog.dll at frame 20"));
  // The change is seen at pass 32 and the file is still the same at pass 48: the reload happens there, after
  // frame 48 ran; the old module ends first, then the new one starts with the same caches.
  const int reload = run.Find("=> Prog reload: 'prog.dll'");
  ASSERT_GE(reload, 0) << run.result.out;
  const int shutdownA = run.Find("rl: A shutdown after frame 48", reload);
  const int initB = run.Find("rl: B init 1, shared=ffff0000, frame buffer 64x48", shutdownA);
  const int ok = run.Find("<= [OK] Prog reload: 'prog.dll' running.", initB);
  EXPECT_GE(shutdownA, 0) << run.result.out;
  EXPECT_GE(initB, 0) << run.result.out;
  EXPECT_GE(ok, 0) << run.result.out;
  // The channel A looped was stopped with it; the same size needs no new display.
  const std::string channel = dir_.Read("rl_channel.txt");
  const std::string id = channel.substr(0, channel.find('\n'));
  EXPECT_TRUE(run.Has("rl: A started channel " + id + ", active=1")) << run.result.out;
  EXPECT_TRUE(run.Has("rl: B finds channel " + id + " active=0")) << run.result.out;
  EXPECT_EQ(std::count_if(run.lines.begin(), run.lines.end(),
                          [](const std::string& l) { return l.rfind("=> ReInitVideo", 0) == 0; }),
            0);
  // The run ends with B: its Shutdown, its picture.
  EXPECT_TRUE(run.Has("rl: B shutdown after frame 72")) << run.result.out;
  EXPECT_EQ(run.Count("=> Prog reload: 'prog.dll'"), 1);
  EXPECT_TRUE(ShowsB(run.shot));

  // The same run again, from build A, gives the same log.
  // Removed first: mingw-w64's libstdc++ refuses to copy over an existing file even when told to overwrite.
  fs::remove(dir_.File("prog.dll"));
  fs::copy_file(TestModulePath("reload_module_1"), dir_.File("prog.dll"));
  const ReloadRun again = Run({"--watch", "--frames", "120"}, {{"KBZ_RL_SWAPS", "20:b.dll"}});
  EXPECT_EQ(again.result.out, run.result.out);
}

// Broken builds one after the other: each leaves A running and says why; a good build then takes over and,
// being of another size, gets a new display.
TEST_F(Reload, BrokenBuildsLeaveTheRunningModule) {
  const ReloadRun run =
      Run({"--watch", "--frames", "260"},
          {{"KBZ_RL_SWAPS", "10:notlib.dll,50:noexport.dll,90:noupdate.dll,130:initfail.dll,170:b.dll"},
           {"KBZ_RL_B_SIZE", "80x60"}});
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  const std::string stays = "; the running module stays.";
  int at = run.Find("=> Prog reload: 'prog.dll'");
  ASSERT_GE(at, 0) << run.result.out;
#if defined(_WIN32)
  // The system's text (Windows and Wine word it differently).
  const std::string& notLib = run.lines[static_cast<size_t>(at) + 1];
  EXPECT_EQ(notLib.rfind("<= [FAIL] Prog reload: not a library (", 0), 0u) << run.result.out;
  EXPECT_TRUE(notLib.ends_with(")" + stays)) << run.result.out;
#else
  const std::string notLib = "<= [FAIL] Prog reload: not a library (./prog.dll: invalid ELF header)" + stays;
  EXPECT_EQ(run.lines[static_cast<size_t>(at) + 1], notLib) << run.result.out;
#endif
  at = run.Find("<= [FAIL] Prog reload: no KP_GetInterface function exported" + stays, at);
  EXPECT_GE(at, 0) << run.result.out;
  at = run.Find("<= [FAIL] Prog reload: the record lacks Init, Shutdown or Update" + stays, at);
  EXPECT_GE(at, 0) << run.result.out;
  // An Init that asks to quit: A was shut down already, so it starts again (its frame count goes on) and the
  // run does not end.
  at = run.Find("rl: C init, quitting", at);
  EXPECT_GE(at, 0) << run.result.out;
  at = run.Find("<= [FAIL] Prog reload: Init asked to quit; the previous module starts again.", at);
  EXPECT_GE(at, 0) << run.result.out;
  at = run.Find("rl: A init 2, shared=ffff0000, frame buffer 64x48", at);
  EXPECT_GE(at, 0) << run.result.out;
  // Then B, at 80 x 60: the display is rebuilt for it before its Init.
  at = run.Find("> Prog reload: new video settings 80x60 windowed", at);
  EXPECT_GE(at, 0) << run.result.out;
  at = run.Find("=> ReInitVideo 80x60x32 1", at);
  EXPECT_GE(at, 0) << run.result.out;
  at = run.Find("rl: B init 1, shared=ffff0000, frame buffer 80x60", at);
  EXPECT_GE(at, 0) << run.result.out;
  EXPECT_EQ(run.Count("<= [OK] Prog reload: 'prog.dll' running."), 1);
  EXPECT_EQ(run.Count("=> Prog reload: 'prog.dll'"), 5);
  EXPECT_EQ(run.shot.width, 80);
  EXPECT_TRUE(ShowsB(run.shot));
}

// A build copied in pieces: caught with only its first 4 KiB, then with all but its last 64 bytes (its
// segments whole, its section headers missing), each kept so for several looks. Neither is loaded; the log
// says once each that the file is waited for, A runs on, and the whole file then takes over once.
TEST_F(Reload, AHalfWrittenBuildIsWaitedFor) {
  const ReloadRun run = Run({"--watch", "--frames", "200"}, {{"KBZ_RL_SWAPS", "20:b.dll@4096,70:b.dll@-64,120:b.dll"}});
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  const int64_t whole = static_cast<int64_t>(fs::file_size(dir_.File("b.dll")));
  const std::string waiting = "; waiting for the rest";
  ASSERT_TRUE(run.Has("rl: A copied part of b.dll over prog.dll at frame 20")) << run.result.out;
  int first = -1, second = -1;
  for (size_t i = 0; i < run.lines.size(); ++i) {
    if (run.lines[i].rfind("=> Prog reload: 'prog.dll' is incomplete (4096 of ", 0) == 0) first = static_cast<int>(i);
    if (run.lines[i] == "=> Prog reload: 'prog.dll' is incomplete (" + std::to_string(whole - 64) + " of " +
                            std::to_string(whole) + " bytes)" + waiting)
      second = static_cast<int>(i);
  }
  ASSERT_GE(first, 0) << run.result.out;
  ASSERT_GT(second, first) << run.result.out;
  EXPECT_TRUE(run.lines[static_cast<size_t>(first)].ends_with(waiting)) << run.result.out;
  EXPECT_EQ(run.Count(run.lines[static_cast<size_t>(first)]), 1);
  EXPECT_EQ(run.Count(run.lines[static_cast<size_t>(second)]), 1);
  // The whole build, copied at frame 120, is seen at pass 128 and still the same at 144.
  EXPECT_EQ(run.Count("=> Prog reload: 'prog.dll'"), 1) << run.result.out;
  EXPECT_GE(run.Find("rl: A shutdown after frame 144", second), 0) << run.result.out;
  EXPECT_EQ(run.Count("<= [OK] Prog reload: 'prog.dll' running."), 1);
  EXPECT_TRUE(ShowsB(run.shot));
}

// The console's "reload" reloads while watching (the module does not see the line); without --watch the
// line is the module's, as any other.
TEST_F(Reload, ConsoleCommand) {
  dir_.Write("kebzo.ini", "enable_console 1\n");
  dir_.Write("reload.txt",
             "5 key down 220\n6 key up 220\n7 char 114\n7 char 101\n7 char 108\n7 char 111\n7 char 97\n7 char 100\n"
             "8 key down 13\n9 key up 13\n");
  const ReloadRun watching = Run({"--watch", "--frames", "20", "--input", dir_.File("reload.txt")}, {});
  ASSERT_EQ(watching.result.exitCode, 0) << watching.result.out << watching.result.err;
  EXPECT_FALSE(watching.Has("rl: A line 'reload'")) << watching.result.out;
  const int reload = watching.Find("=> Prog reload: 'prog.dll'");
  ASSERT_GE(reload, 0) << watching.result.out;
  // A fresh copy of the same build: its own statics start anew.
  EXPECT_GE(watching.Find("rl: A init 1, shared=ffff0000, frame buffer 64x48", reload), 0) << watching.result.out;
  EXPECT_GE(watching.Find("<= [OK] Prog reload: 'prog.dll' running.", reload), 0);

  const ReloadRun plain = Run({"--frames", "20", "--input", dir_.File("reload.txt")}, {});
  ASSERT_EQ(plain.result.exitCode, 0) << plain.result.out << plain.result.err;
  EXPECT_TRUE(plain.Has("rl: A line 'reload'")) << plain.result.out;
  EXPECT_FALSE(plain.Has("=> Prog reload: 'prog.dll'"));
}

}  // namespace
}  // namespace kbz::test
