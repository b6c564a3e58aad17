// A crash replayed from the run's own recording: a module that faults in the first Update after two typed
// characters, played live in an SDL2 window on Xvfb; the crash report names the recording beside
// kbz-crash.log, and a headless run of that recording faults in the same callback and frame. With
// "record_input 0" in kebzo.ini a live run keeps no recording.
#include <gtest/gtest.h>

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

constexpr int kExitCrashed = 70;

// The text of the last line that starts with prefix, without the prefix; empty when none.
std::string After(const std::string& text, const std::string& prefix) {
  size_t at = text.rfind("\n" + prefix);
  if (at == std::string::npos) return {};
  at += 1 + prefix.size();
  return text.substr(at, text.find('\n', at) - at);
}

// Runs the crash module live in a window on the screen, types two characters into it some passes apart,
// and waits for the run to end.
RunResult CrashLive(const VirtualScreen& screen, const TempDir& dir) {
  dir.AddImageDecoder();
  std::map<std::string, std::string> env = {{"DISPLAY", screen.display()},
                                            {"SDL_AUDIODRIVER", "dummy"},
                                            {"KBZ_T_CRASH", "typed"},
                                            {"KBZ_T_READY", dir.File("ready")}};
#ifdef KEBZO_SANITIZED
  env["ASAN_OPTIONS"] = "detect_leaks=0";
#endif
  RunResult live;
  std::atomic<bool> ended{false};
  std::thread program([&] {
    live = RunKebzo({"--module", TestModulePath("crash_module")}, dir.path(), env);
    ended = true;
  });
  if (WaitForFile(dir.File("ready"), std::chrono::seconds(60))) {
    const WindowShot window = ReadWindow(screen.display(), "Crash Test");
    if (window.problem.empty())
      Xdotool(screen.display(), "mousemove --sync " + std::to_string(window.left + 10) + " " +
                                    std::to_string(window.top + 10) + " click 1");
    // Characters a little apart in real time, so that they land in passes the live run decided.
    for (int i = 0; i < 100 && !ended; ++i) {
      if (i % 20 == 0) Xdotool(screen.display(), "type x");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  for (int i = 0; i < 600 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  program.join();
  return live;
}

TEST(CrashReplay, LiveCrashReplaysHeadlessToTheSameReport) {
  VirtualScreen screen(320, 240, 24);
  ASSERT_FALSE(screen.display().empty()) << "Xvfb did not start (scripts/install-deps.sh installs it)";
  TempDir dir;
  const RunResult live = CrashLive(screen, dir);
  ASSERT_EQ(live.exitCode, kExitCrashed) << live.out << live.err;
  const std::string report = dir.Read("kbz-crash.log");
  const std::string recording = dir.File("kbz-input.txt");
  EXPECT_EQ(After(report, "input recording: "), recording + " (replay: kebzo --headless --input " + recording + ")")
      << report;
  const std::string callback = After(report, "callback: ");
  EXPECT_EQ(callback.rfind("Update, frame ", 0), 0u) << report;
  ASSERT_NE(After(live.out, "crash test: character "), "") << live.out;

  // The replay, in a folder of its own: the same callback and frame, after the same characters.
  TempDir replayDir;
  replayDir.AddImageDecoder();
  const RunResult replay = RunKebzo({"--headless", "--module", TestModulePath("crash_module"), "--input", recording},
                                    replayDir.path(), {{"KBZ_T_CRASH", "typed"}});
  ASSERT_EQ(replay.exitCode, kExitCrashed) << replay.out << replay.err;
  const std::string replayed = replayDir.Read("kbz-crash.log");
  EXPECT_EQ(After(replayed, "callback: "), callback) << replayed;
  EXPECT_EQ(After(replay.out, "crash test: update "), After(live.out, "crash test: update ")) << replay.out;
  EXPECT_EQ(After(replay.out, "crash test: character "), "2") << replay.out;
  // A headless run keeps no recording of its own: its command line replays it.
  EXPECT_FALSE(replayDir.Exists("kbz-input.txt"));
  EXPECT_EQ(After(replayed, "input recording: "), "") << replayed;

  // Turned off in kebzo.ini: no recording, and the report names none.
  TempDir off;
  off.Write("kebzo.ini", "record_input 0\n");
  const RunResult unrecorded = CrashLive(screen, off);
  ASSERT_EQ(unrecorded.exitCode, kExitCrashed) << unrecorded.out << unrecorded.err;
  EXPECT_FALSE(off.Exists("kbz-input.txt"));
  EXPECT_EQ(After(off.Read("kbz-crash.log"), "input recording: "), "");
}

}  // namespace
}  // namespace kbz::test
