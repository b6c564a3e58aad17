// The demo game end to end, headless in its game folder in the build tree: the scripted run that
// ./kebzo.sh demo makes without a display, its replay, and the console commands driven by an input script.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "example_support.h"
#include "support/run_host.h"
#include "video/image_file.h"

namespace kbz {
namespace {

using test::RunKebzo;
using test::RunResult;
using test::TempDir;

constexpr int kStepMs = 16;  // the headless default
constexpr int kRate = 44100;

std::string DemoDir() { return std::string(KEBZO_TEST_BUILD_DIR) + "/games/demo"; }

bool HasLine(const RunResult& r, const std::string& line) {
  const auto lines = r.Lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

int CountContaining(const RunResult& r, const std::string& text) {
  int n = 0;
  for (const std::string& line : r.Lines())
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

// The index of the first line holding the text after line `from`, or -1.
int FindLine(const RunResult& r, const std::string& text, int from = -1) {
  const auto lines = r.Lines();
  for (size_t i = static_cast<size_t>(from + 1); i < lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
  return -1;
}

int64_t FrameOfPass(int pass) { return static_cast<int64_t>(pass) * kStepMs * kRate / 1000; }

// Exactly what ./kebzo.sh demo runs when there is no display (and any further options).
RunResult RunScriptedDemo(const TempDir& out, const std::map<std::string, std::string>& env = {},
                          const std::vector<std::string>& more = {}) {
  std::vector<std::string> args = {
      "--headless",  "--frames",           "600", "--input", "demo-input.txt", "--screenshot", out.File("shot.png"),
      "--audio-out", out.File("audio.wav")};
  args.insert(args.end(), more.begin(), more.end());
  return RunKebzo(args, DemoDir(), env);
}

// The log without the mixer's line that prints a sample's address (it moves from run to run).
std::string StableLog(const RunResult& r) {
  std::string text;
  for (const std::string& line : r.Lines())
    if (line.rfind("new SAMPLE ", 0) != 0) text += line + "\n";
  return text;
}

int StderrLinesContaining(const RunResult& r, const std::string& text) {
  int n = 0;
  size_t start = 0;
  while (start < r.err.size()) {
    size_t end = r.err.find('\n', start);
    if (end == std::string::npos) end = r.err.size();
    if (r.err.substr(start, end - start).find(text) != std::string::npos) ++n;
    start = end + 1;
  }
  return n;
}

TEST(DemoGame, ScriptedRunLoadsEverythingPlaysAndLeavesAPictureAndSound) {
  TempDir out;
  const RunResult r = RunScriptedDemo(out);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  // Every asset the build made loads: no failed cache line (but the frame buffer's, which is no file), the
  // animation has its 8 frames, both fonts load.
  EXPECT_EQ(CountContaining(r, "failed"), 1) << r.out;
  EXPECT_EQ(CountContaining(r, "..caching bitmap 'KBZ_FRAME_BUFFER' failed: bad or unfound file"), 1) << r.out;
  EXPECT_EQ(CountContaining(r, "FAILED"), 0) << r.out;
  EXPECT_EQ(CountContaining(r, "..caching bitmap 'data/gem.kan' (8 frames)"), 1) << r.out;
  EXPECT_EQ(CountContaining(r, "..caching font 'data/hud.kft' ("), 1) << r.out;
  EXPECT_EQ(CountContaining(r, "..caching font 'data/title.txt' ("), 1) << r.out;
  EXPECT_EQ(CountContaining(r, " streamed ok"), 2) << r.out;  // the two Ogg segments

  // The script plays: keyboard flight picks gems, clicks make bursts, the button, the console and key 1
  // switch the music by crossfade, synced crossfade and cut.
  EXPECT_GE(CountContaining(r, "demo: gem picked"), 2) << r.out;
  EXPECT_GE(CountContaining(r, "demo: burst at"), 5) << r.out;
  EXPECT_TRUE(HasLine(r, "demo: music drive (fade) switched, id 2 plays 'music:drive'")) << r.out;
  EXPECT_TRUE(HasLine(r, "demo: music calm (sync) switched, id 2 plays 'music:calm'")) << r.out;
  EXPECT_TRUE(HasLine(r, "demo: music drive (cut) switched, id 2 plays 'music:drive'")) << r.out;
  EXPECT_TRUE(HasLine(r, "demo: master volume 0.80")) << r.out;
  EXPECT_TRUE(HasLine(r, "demo: goodbye after 600 frames, score 60, 3 gems, 1 hits")) << r.out;

  // The picture is a real scene: many colours, no colour covering most of the frame.
  test::RgbImage shot;
  ASSERT_TRUE(test::LoadImageFile(out.File("shot.png"), &shot));
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 480);
  std::map<uint32_t, int> colours;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) ++colours[shot.At(x, y)];
  int most = 0;
  for (const auto& [colour, count] : colours) most = std::max(most, count);
  EXPECT_GT(colours.size(), 1000u);
  EXPECT_LT(most, shot.width * shot.height / 4);

  // The sound is not silent, from the first second to the last.
  test::WavCapture audio;
  ASSERT_TRUE(test::ReadWav(out.File("audio.wav"), &audio));
  EXPECT_EQ(audio.rate, kRate);
  EXPECT_EQ(audio.channels, 2);
  EXPECT_GE(audio.Frames(), FrameOfPass(590));
  EXPECT_GT(audio.Peak(0, audio.Frames()), 3000);
  for (int second = 0; second < 9; ++second)
    EXPECT_GT(audio.Rms(int64_t{second} * kRate, int64_t{second + 1} * kRate), 200.0) << "second " << second;
}

// Two scripted runs that must agree: both end well, with the same screenshot and audio capture, and the same
// log except the mixer's line that prints a sample's address (it moves from run to run).
void ExpectSameRun(const TempDir& a, const RunResult& first, const TempDir& b, const RunResult& second) {
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
  const std::string shot = a.Read("shot.png"), audio = a.Read("audio.wav");
  ASSERT_FALSE(shot.empty());
  ASSERT_FALSE(audio.empty());
  EXPECT_TRUE(shot == b.Read("shot.png")) << "the screenshots differ";
  EXPECT_TRUE(audio == b.Read("audio.wav")) << "the audio captures differ";
  EXPECT_EQ(StableLog(first), StableLog(second));
}

TEST(DemoGame, ReplaysIdentically) {
  TempDir a, b;
  const RunResult first = RunScriptedDemo(a);
  const RunResult second = RunScriptedDemo(b);
  ExpectSameRun(a, first, b, second);
}

// KEBZO_CPU only chooses the vector loops, and every level gives the same bytes: the scripted run at the scalar
// level matches the run at the processor's own level, reached here through a value that names no level (ignored
// with one line on standard error).
TEST(DemoGame, ScalarLevelGivesTheSameRun) {
  TempDir scalar, own;
  const RunResult first = RunScriptedDemo(scalar, {{"KEBZO_CPU", "scalar"}});
  const RunResult second = RunScriptedDemo(own, {{"KEBZO_CPU", "fastest"}});
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
  EXPECT_EQ(StderrLinesContaining(first, "KEBZO_CPU"), 0) << first.err;
  EXPECT_EQ(StderrLinesContaining(second, "KEBZO_CPU=fastest"), 1) << second.err;
  EXPECT_EQ(StderrLinesContaining(second, "KEBZO_CPU"), 1) << second.err;
  ExpectSameRun(scalar, first, own, second);
}

// The mixer's feeding runs on a thread of its own, or with --no-threads from the passes: the same steps at the same
// virtual times, so the same picture, sound and log.
TEST(DemoGame, NoThreadsGivesTheSameRun) {
  TempDir threads, passes;
  const RunResult first = RunScriptedDemo(threads);
  const RunResult second = RunScriptedDemo(passes, {}, {"--no-threads"});
  ExpectSameRun(threads, first, passes, second);
}

TEST(DemoGame, PlaysTheSameGameSilentlyWithoutASoundDevice) {
  TempDir out;
  const RunResult r = RunKebzo({"--headless", "--fault", "no-sound", "--frames", "600", "--input", "demo-input.txt",
                                "--screenshot", out.File("shot.png")},
                               DemoDir());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(HasLine(r, "-Sound Init Error: audio not enabled.")) << r.out;
  EXPECT_TRUE(HasLine(r, "demo: music calm is silent (no sound device or no free stereo channel)")) << r.out;
  EXPECT_EQ(CountContaining(r, "switched"), 0) << r.out;
  // Sound never steers the game: the same play, the same score.
  EXPECT_TRUE(HasLine(r, "demo: goodbye after 600 frames, score 60, 3 gems, 1 hits")) << r.out;
  test::RgbImage shot;
  ASSERT_TRUE(test::LoadImageFile(out.File("shot.png"), &shot));
  EXPECT_EQ(shot.width, 640);
}

// A 640 x 480 screenshot of the game being drawn: many colours, not a screen of one.
void ExpectAGamePicture(const std::string& path) {
  test::RgbImage picture;
  ASSERT_TRUE(test::LoadImageFile(path, &picture));
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 480);
  std::map<uint32_t, int> colours;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) ++colours[picture.At(x, y)];
  EXPECT_GT(colours.size(), 1000u);
}

// The console: key 220 opens it (the demo folder's kebzo.ini enables it); each line goes to the game.
class DemoConsole : public ::testing::Test {
 protected:
  RunResult Run(const std::string& script, int frames, const std::vector<std::string>& extra = {}) {
    dir_.Write("console.txt", script);
    std::vector<std::string> args = {"--headless",
                                     "--frames",
                                     std::to_string(frames),
                                     "--input",
                                     dir_.File("console.txt"),
                                     "--audio-out",
                                     dir_.File("audio.wav"),
                                     "--screenshot",
                                     dir_.File("shot.png")};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunKebzo(args, DemoDir());
  }
  TempDir dir_;
};

TEST_F(DemoConsole, HelpListsTheCommandsAndBadLinesAreRefused) {
  test::InputScript s(10);
  s.Key(220);
  for (const char* line : {"help", "volume 2", "volume loud", "music jazz cut", "music drive wobble", "bogus word", ""})
    s.Line(line);
  const RunResult r = Run(s.text(), s.pass() + 10);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const char* line :
       {"demo:   help                         this list", "demo:   music calm|drive cut|fade|sync|slow|queue",
        "demo:   volume <0-1>                 master volume", "demo:   quit                         end the game"})
    EXPECT_TRUE(HasLine(r, line)) << line << "\n" << r.out;
  EXPECT_EQ(CountContaining(r, "demo: usage: volume <0-1>"), 2) << r.out;
  EXPECT_EQ(CountContaining(r, "demo: usage: music calm|drive cut|fade|sync|slow|queue"), 1) << r.out;
  EXPECT_TRUE(HasLine(r, "demo: unknown transition 'wobble' (cut, fade, sync, slow or queue)")) << r.out;
  EXPECT_TRUE(HasLine(r, "demo: unknown command 'bogus', try help")) << r.out;
  EXPECT_EQ(CountContaining(r, "demo: master volume"), 0) << r.out;  // nothing was changed
  EXPECT_EQ(CountContaining(r, "switched"), 0) << r.out;
}

TEST_F(DemoConsole, VolumeSilencesAndRestoresTheOutput) {
  test::InputScript s(10);
  s.Key(220);
  s.Wait(60);
  const int loudBefore = s.pass();
  s.Line("volume 0");
  const int silentFrom = s.pass();
  s.Wait(120);
  const int silentTo = s.pass();
  s.Line("volume 1");
  const int loudAgain = s.pass();
  s.Wait(120);
  const RunResult r = Run(s.text(), s.pass());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const int zero = FindLine(r, "demo: master volume 0.00");
  ASSERT_GE(zero, 0) << r.out;
  EXPECT_GT(FindLine(r, "demo: master volume 1.00", zero), zero) << r.out;

  test::WavCapture audio;
  ASSERT_TRUE(test::ReadWav(dir_.File("audio.wav"), &audio));
  EXPECT_GT(audio.Rms(FrameOfPass(20), FrameOfPass(loudBefore)), 300.0);
  // A few passes after the command for the device to move on, then nothing but the rounding of -100 dB.
  EXPECT_LE(audio.Peak(FrameOfPass(silentFrom + 10), FrameOfPass(silentTo)), 2);
  EXPECT_GT(audio.Rms(FrameOfPass(loudAgain + 10), FrameOfPass(loudAgain + 120)), 300.0);
}

TEST_F(DemoConsole, MusicSwitchesByCutCrossfadeAndSyncedCrossfade) {
  test::InputScript s(10);
  s.Key(220);
  s.Line("music drive cut");
  s.Wait(100);
  s.Line("music calm fade");
  s.Wait(220);  // the old music holds 1.3 s and fades out over 1 s
  s.Line("music drive sync");
  s.Wait(220);
  s.Line("music calm queue");
  s.Wait(300);  // the queued switch waits for the end of the 4-second segment
  s.Line("status");
  const RunResult r = Run(s.text(), s.pass() + 5);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  // The cut moves the caller's id at once.
  const int cut = FindLine(r, "demo: music drive (cut) switched, id 2 plays 'music:drive'");
  ASSERT_GE(cut, 0) << r.out;
  // The crossfade: the new music reaches full level, then the old one fades out and stops.
  const int fade = FindLine(r, "demo: music calm (fade) switched, id 2 plays 'music:calm'", cut);
  ASSERT_GT(fade, cut) << r.out;
  const int calmIn = FindLine(r, "'music:calm' hit one, removing fade mod", fade);
  const int driveOut = FindLine(r, "'music:drive' hit zero, stopping", fade);
  EXPECT_GT(calmIn, fade) << r.out;
  EXPECT_GT(driveOut, calmIn) << r.out;
  // The synced crossfade does the same, back the other way.
  const int sync = FindLine(r, "demo: music drive (sync) switched, id 2 plays 'music:drive'", fade);
  ASSERT_GT(sync, driveOut) << r.out;
  EXPECT_GT(FindLine(r, "'music:drive' hit one, removing fade mod", sync), sync) << r.out;
  EXPECT_GT(FindLine(r, "'music:calm' hit zero, stopping", sync), sync) << r.out;
  // The queued switch: the channel moves to the second segment of the new piece at its segment's end.
  const int queue = FindLine(r, "demo: music calm (queue) switched, id 2 plays 'music:calm'", sync);
  ASSERT_GT(queue, sync) << r.out;
  EXPECT_GT(FindLine(r, "Next segment: 'data/calm_b.wav'", queue), queue) << r.out;
  EXPECT_TRUE(HasLine(r, "demo: score 0, gems 0, hits 0, music calm on id 2, volume 1.00")) << r.out;
}

TEST_F(DemoConsole, VideoRebuildsTheDisplayAndTheGameGoesOn) {
  test::InputScript s(10);
  s.Key(220);
  s.Line("video sideways");
  s.Line("video full");
  s.Line("video window");
  s.Line("burst 320 240");
  s.Key(220);  // closed again: the last frames show the game alone
  const RunResult r = Run(s.text(), s.pass() + 20);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(HasLine(r, "demo: usage: video window|full")) << r.out;
  const int full = FindLine(r, "=> ReInitVideo 640x480x32 0");
  ASSERT_GE(full, 0) << r.out;
  const int fullOk = FindLine(r, "demo: video full ok", full);
  const int window = FindLine(r, "=> ReInitVideo 640x480x32 1", fullOk);
  EXPECT_GT(fullOk, full) << r.out;
  EXPECT_GT(window, fullOk) << r.out;
  EXPECT_GT(FindLine(r, "demo: video window ok", window), window) << r.out;
  EXPECT_TRUE(HasLine(r, "demo: burst at 320,240")) << r.out;

  // The game kept drawing into the new frame buffer.
  ExpectAGamePicture(dir_.File("shot.png"));
}

// A display that lists the full-screen mode but refuses to set it: the window that worked before comes back,
// the failure is in the log (and so on the console), and the game goes on drawing.
TEST_F(DemoConsole, RefusedFullScreenFallsBackToTheWindow) {
  test::InputScript s(10);
  s.Key(220);
  s.Line("video full");
  s.Line("burst 320 240");
  const RunResult r = Run(s.text(), s.pass() + 20, {"--fault", "refuse-mode"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const int full = FindLine(r, "=> ReInitVideo 640x480x32 0");
  ASSERT_GE(full, 0) << r.out;
  const int refused = FindLine(r, "<= [FAIL] SetDisplayMode 640x480x32x failed (0x80004001).", full);
  const int back = FindLine(r, "<= [FAIL] ReInitVideo 640x480x32 0 failed: back to 640x480x32 1", refused);
  const int failed = FindLine(r, "demo: video full failed", back);
  EXPECT_GT(refused, full) << r.out;
  EXPECT_GT(back, refused) << r.out;
  EXPECT_GT(failed, back) << r.out;
  EXPECT_EQ(CountContaining(r, "the earlier mode failed too"), 0) << r.out;
  EXPECT_GT(FindLine(r, "demo: burst at 320,240", failed), failed) << r.out;

  // The picture is presented again (with the console still open over the game), not one colour.
  ExpectAGamePicture(dir_.File("shot.png"));
}

TEST_F(DemoConsole, QuitEndsTheRunAtOnce) {
  test::InputScript s(10);
  s.Key(220);
  s.Line("burst 320 240");
  s.Line("quit");
  const int quitPass = s.pass() - 2;  // Enter went down two passes ago
  const RunResult r = Run(s.text(), 5000);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(HasLine(r, "demo: burst at 320,240")) << r.out;
  EXPECT_TRUE(HasLine(r, "demo: quit")) << r.out;
  EXPECT_TRUE(HasLine(r, "demo: goodbye after " + std::to_string(quitPass + 1) + " frames, score 0, 0 gems, 0 hits"))
      << r.out;
  EXPECT_TRUE(HasLine(r, "-Shutdown Core")) << r.out;
}

// A key pressed and released between two frames (as xdotool or a fast finger gives it) still counts: Escape
// tapped within one pass ends the game at that pass's frame.
TEST_F(DemoConsole, AQuickTapBetweenTwoFramesIsRead) {
  const RunResult r = Run("20 key down 27\n20 key up 27\n", 5000);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(HasLine(r, "demo: escape pressed")) << r.out;
  EXPECT_TRUE(HasLine(r, "demo: goodbye after 21 frames, score 0, 0 gems, 0 hits")) << r.out;
}

}  // namespace
}  // namespace kbz
