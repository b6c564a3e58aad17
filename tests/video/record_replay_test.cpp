// Recording a session and replaying it headless: live in an SDL2 window on Xvfb with synthetic X input, and
// headless with an input script whose passes idle and sleep, each replayed at another clock step. The
// replay's screenshot must equal the recorded run's, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/run_host.h"

// Last: it includes Xlib, whose macros clash with names in the headers above.
#include "x_screen.h"

namespace kbz::test {
namespace {

std::string SummaryLine(const RunResult& r) {
  for (const std::string& line : r.Lines())
    if (line.rfind("rp: ", 0) == 0) return line;
  return "";
}

int CountLines(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

RunResult Replay(const TempDir& dir, const std::string& script, const std::string& shot,
                 std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"--headless",   "--module", TestModulePath("replay_probe"), "--input", script,
                                   "--screenshot", shot};
  args.insert(args.end(), extra.begin(), extra.end());
  return RunKebzo(args, dir.path());
}

// Headless: a script with idle passes (inactive, minimised) recorded at a 7 ms step, replayed at the default
// 16 ms step: the recorded steps give every pass its time back, sleeps included.
TEST(RecordReplay, HeadlessRecordingReplaysAtAnyStep) {
  TempDir dir;
  dir.AddImageDecoder();
  dir.Write("play.txt",
            "2 mouse move 30 40\n3 mouse down left 30 40\n4 mouse up left 30 40\n5 key down 65\n8 key up 65\n"
            "9 char 120\n10 deactivate\n14 activate\n16 minimize\n19 restore\n20 mouse down right 150 100\n"
            "22 char 113\n");
  const RunResult first =
      RunKebzo({"--headless", "--module", TestModulePath("replay_probe"), "--step-ms", "7", "--input",
                dir.File("play.txt"), "--record", dir.File("rec.txt"), "--screenshot", dir.File("first.png")},
               dir.path());
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  const std::string rec = dir.Read("rec.txt");
  // One step per pass until 'q' ends pass 22; the pass after the idle ones measured their sleeps too.
  EXPECT_EQ(CountLines(rec, " step "), 23) << rec;
  EXPECT_NE(rec.find("\n0 step 7\n"), std::string::npos) << rec;
  EXPECT_NE(rec.find("\n11 step 27\n"), std::string::npos) << rec;  // after an inactive pass's 20 ms
  EXPECT_NE(rec.find("\n17 step 17\n"), std::string::npos) << rec;  // after a minimised pass's 10 ms
  EXPECT_NE(rec.find("\n3 mouse down left 30 40\n"), std::string::npos) << rec;
  EXPECT_NE(rec.find("\n22 char 113\n"), std::string::npos) << rec;

  const RunResult replay = Replay(dir, dir.File("rec.txt"), dir.File("replay.png"));
  ASSERT_EQ(replay.exitCode, 0) << replay.out << replay.err;
  EXPECT_FALSE(SummaryLine(first).empty()) << first.out;
  EXPECT_EQ(SummaryLine(replay), SummaryLine(first));
  EXPECT_EQ(dir.Read("replay.png"), dir.Read("first.png"));
  // Without the steps the times differ, and so does the picture.
  const RunResult plain = Replay(dir, dir.File("play.txt"), dir.File("plain.png"));
  EXPECT_NE(SummaryLine(plain), SummaryLine(first));
}

// Live: the SDL2 window on Xvfb, played with synthetic mouse and keyboard input, recorded; then replayed
// headless.
TEST(RecordReplay, LiveWindowSessionReplaysHeadless) {
  VirtualScreen screen(320, 240, 24);
  ASSERT_FALSE(screen.display().empty()) << "Xvfb did not start (scripts/install-deps.sh installs it)";
  TempDir dir;
  dir.AddImageDecoder();
  std::map<std::string, std::string> env = {
      {"DISPLAY", screen.display()}, {"SDL_AUDIODRIVER", "dummy"}, {"KBZ_RP_READY", dir.File("ready")}};
#ifdef KEBZO_SANITIZED
  env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1";
#endif
  RunResult live;
  std::atomic<bool> ended{false};
  std::thread program([&] {
    live = RunKebzo({"--module", TestModulePath("replay_probe"), "--record", dir.File("rec.txt"), "--screenshot",
                     dir.File("live.png")},
                    dir.path(), env);
    ended = true;
  });
  const bool ready = WaitForFile(dir.File("ready"), std::chrono::seconds(60));
  WindowShot window;
  if (ready) window = ReadWindow(screen.display(), "KEBZO replay probe");
  if (ready && window.problem.empty()) {
    const auto at = [&](int x, int y) {
      return std::to_string(window.left + x) + " " + std::to_string(window.top + y);
    };
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };
    // Events are spread over real time, so that they land in different passes.
    const std::vector<std::string> steps = {"mousemove --sync " + at(20, 30),
                                            "click 1",
                                            "mousemove --sync " + at(100, 70),
                                            "click 3",
                                            "key a",
                                            "key b",
                                            "keydown Right",
                                            "keyup Right",
                                            "type hi",
                                            "mousemove --sync " + at(150, 110),
                                            "click 2",
                                            "key space"};
    for (const std::string& step : steps) {
      EXPECT_EQ(Xdotool(screen.display(), step), 0) << step;
      pause();
    }
  }
  // 'q' ends the run (again, should the first be lost while the window still takes focus).
  for (int i = 0; i < 600 && !ended; ++i) {
    if (i % 50 == 0 && ready) Xdotool(screen.display(), "key q");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  program.join();
  ASSERT_TRUE(ready) << "the program never presented its picture\n" << live.out << live.err;
  ASSERT_TRUE(window.problem.empty()) << window.problem;
  ASSERT_EQ(live.exitCode, 0) << live.err;
  const std::string rec = dir.Read("rec.txt");
  EXPECT_NE(rec.find(" mouse down left 20 30\n"), std::string::npos) << rec;
  EXPECT_NE(rec.find(" mouse down right 100 70\n"), std::string::npos) << rec;
  EXPECT_NE(rec.find(" key down 65\n"), std::string::npos) << rec;
  EXPECT_NE(rec.find(" key down 39\n"), std::string::npos) << rec;
  EXPECT_NE(rec.find(" char 104\n"), std::string::npos) << rec;
  EXPECT_NE(rec.find(" char 113\n"), std::string::npos) << rec;

  const RunResult replay = Replay(dir, dir.File("rec.txt"), dir.File("replay.png"));
  ASSERT_EQ(replay.exitCode, 0) << replay.out << replay.err;
  EXPECT_EQ(SummaryLine(replay), SummaryLine(live)) << live.out;
  EXPECT_NE(SummaryLine(live).find("clicks=3"), std::string::npos) << live.out;
  EXPECT_EQ(dir.Read("replay.png"), dir.Read("live.png"));
  EXPECT_FALSE(dir.Read("live.png").empty());
}

}  // namespace
}  // namespace kbz::test
