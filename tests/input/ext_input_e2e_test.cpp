// The extension interface end to end: the real program, headless, with the extension probe module and input
// scripts. Opt-in events and their order, key snapshots, wheel totals, pads, frame pacing on the virtual
// clock, the per-user folder and the recorder's new lines; and a module built against the interface running
// by its fallback path where the interface is missing.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "input/input_fixtures.h"
#include "kebzo/ext.h"
#include "kebzo/kebzo.h"
#include "platform/library.h"
#include "platform/user_files.h"

namespace kbz::test {
namespace {

constexpr const char* kAllEvents = "255";

class ExtRun : public ::testing::Test {
 protected:
  void SetUp() override { dir_.AddImageDecoder(); }

  RunResult Run(const std::vector<std::string>& script, int frames, const Env& env,
                const std::vector<std::string>& extraArgs = {}) const {
    std::string text;
    for (const std::string& line : script) text += line + "\n";
    dir_.Write("input.txt", text);
    std::vector<std::string> args = {"--headless",           "--module", TestModulePath("ext_probe"), "--frames",
                                     std::to_string(frames), "--input",  dir_.File("input.txt")};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    return RunKebzo(args, dir_.path(), env);
  }

  TempDir dir_;
};

using Lines = std::vector<std::string>;

TEST_F(ExtRun, TheInterfaceAnswersWithEverySlot) {
  const RunResult r = Run({}, 1, {});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(After(r, "xprobe: ext "), Lines{std::to_string(sizeof(KbzExt)) + " 1"});
}

// A module that never sets a mask sees exactly what it saw before: the new script lines change nothing of
// what the input probe (which logs every event it gets) logs or shows.
TEST_F(ExtRun, WithoutAMaskTheNewInputChangesNothing) {
  const std::vector<std::string> old = {"1 key down 65", "1 char 97", "2 mouse down left 3 4", "3 key up 65"};
  std::vector<std::string> more = old;
  for (const char* line : {"1 wheel 120 -240", "2 pad connect 0 Pad", "2 pad down 0 a", "3 pad axis 0 leftx 100",
                           "3 pad up 0 a", "4 pad disconnect 0", "5 wheel -1"})
    more.push_back(line);
  const Env env = {{"KBZ_I_KEYS", "65,510"}, {"KBZ_I_FILL", "0.2 0.4 0.6"}};
  const RunResult before = RunProbe(dir_, old, 6, env, {"--screenshot", dir_.File("before.png")});
  const RunResult after = RunProbe(dir_, more, 6, env, {"--screenshot", dir_.File("after.png")});
  ASSERT_EQ(before.exitCode, 0) << before.out << before.err;
  ASSERT_EQ(after.exitCode, 0) << after.out << after.err;
  EXPECT_TRUE(After(after, "probe: event ").empty()) << after.out;
  EXPECT_EQ(before.out, after.out);
  EXPECT_EQ(dir_.Read("before.png"), dir_.Read("after.png"));
  // And the extension probe without a mask gets only the old kinds.
  const RunResult ext = Run(more, 6, {});
  ASSERT_EQ(ext.exitCode, 0) << ext.out << ext.err;
  EXPECT_EQ(After(ext, "xprobe: ev "), (Lines{"2 1 97 0 0", "3 3 3 4 510"}));
}

TEST_F(ExtRun, KeyDownComesBeforeItsCharacterAndEveryKindArrives) {
  const RunResult r =
      Run({"1 key down 65", "1 char 97", "1 key up 65", "1 mouse down left 3 4", "1 mouse up left 5 6",
           "1 mouse up middle 7 8", "3 key down 66", "4 key down 66", "4 key up 66", "5 wheel 120 -60",
           "5 pad connect 1 P", "5 pad down 1 start", "5 pad up 1 start", "5 pad axis 1 lefty 9", "5 pad disconnect 1"},
          7, {{"KBZ_X_MASK", kAllEvents}});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(After(r, "xprobe: mask was "), Lines{"0"});
  EXPECT_EQ(After(r, "xprobe: ev "), (Lines{
                                         "2 16 65 0 0",   // key down, then its character
                                         "2 1 97 0 0",    //
                                         "2 17 65 0 0",   // key up
                                         "2 3 3 4 510",   // mouse down (always sent)
                                         "2 18 5 6 510",  // mouse up with its position
                                         "2 18 7 8 512",  // the middle button was never down: still sent
                                         "4 16 66 0 0",   // a press
                                         "5 16 66 1 0",   // a second down while held is a repeat
                                         "5 17 66 0 0",   //
                                         "6 19 120 0 0",  // the vertical wheel
                                         "6 19 0 -60 0",  // the horizontal one
                                         "6 20 1 0 0",    // pad connected in slot 1
                                         "6 22 1 6 0",    // start down
                                         "6 23 1 6 0",    // start up (axes send nothing)
                                         "6 21 1 0 0",    // disconnected
                                     }));
}

TEST_F(ExtRun, TheMaskChoosesKinds) {
  const std::string mask = std::to_string(KBZ_EVENT_BIT(EV_KEY_UP) | KBZ_EVENT_BIT(EV_WHEEL));
  const RunResult r = Run({"1 key down 65", "1 key up 65", "1 wheel 5", "1 mouse up left 1 1", "1 pad connect 0"}, 3,
                          {{"KBZ_X_MASK", mask}});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(After(r, "xprobe: ev "), (Lines{"2 17 65 0 0", "2 19 5 0 0"}));
}

TEST_F(ExtRun, KeysTheOpenConsoleTakesSendNothing) {
  dir_.Write("kebzo.ini", "enable_console 1\n");
  // 220 opens the console in pass 1 and closes it in pass 3, where its character follows; 65 is typed while it
  // is open and after.
  const std::vector<std::string> script = {"1 key down 220", "1 key up 220",   "2 key down 65", "2 char 97",
                                           "2 key up 65",    "3 key down 220", "3 char 96",     "3 key up 220",
                                           "4 key down 65",  "4 char 97"};
  const RunResult r = Run(script, 6, {{"KBZ_X_MASK", kAllEvents}, {"KBZ_X_KEYS", "65,220"}, {"KBZ_X_CONSOLE", "1"}});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(After(r, "xprobe: console "), (Lines{"2 1", "4 0"}));
  // The console key is the console's both ways: neither the press that opens it nor the one that closes it
  // (nor their releases) is a key event; the closing press's character reaches the game as before.
  EXPECT_EQ(After(r, "xprobe: ev "), (Lines{"4 1 96 0 0", "5 16 65 0 0", "5 1 97 0 0"}));
  // Nor do the console's keys show in the key snapshots.
  EXPECT_EQ(After(r, "xprobe: kf "), (Lines{"1 65 0", "1 220 0", "2 65 0", "2 220 0", "3 65 0", "3 220 0", "4 65 0",
                                            "4 220 0", "5 65 3", "5 220 0", "6 65 1", "6 220 0"}));
  // A module without the interface polls key states, which keep their first form: the opening press reads 3
  // once, the closing press (taken by the open console) leaves the state as the release set it.
  const RunResult old =
      RunProbe(dir_, {"1 key down 220", "2 key up 220", "3 key down 220", "4 key up 220"}, 6, {{"KBZ_I_KEYS", "220"}});
  ASSERT_EQ(old.exitCode, 0) << old.out << old.err;
  EXPECT_EQ(After(old, "probe: key "), (Lines{"1 220 0", "2 220 3", "3 220 0", "4 220 0", "5 220 0", "6 220 0"}));
}

TEST_F(ExtRun, KeySnapshotsHoldTheChangesSinceThePreviousFrame) {
  // 65 is pressed in pass 1, repeats in pass 4 and is released in pass 6; 66 goes down and up in one pump;
  // the left button likewise; 67 is held across frames and released with a press in between.
  const RunResult r =
      Run({"1 key down 65", "2 key down 66", "2 key up 66", "2 mouse down left 1 1", "2 mouse up left 1 1",
           "4 key down 65", "6 key up 65", "3 key down 67", "5 key up 67", "5 key down 67"},
          8, {{"KBZ_X_KEYS", "65,66,510,67,-1,1024"}});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  std::vector<std::string> rows;
  for (const std::string& line : After(r, "xprobe: kf ")) rows.push_back(line);
  const auto column = [&](int key) {
    std::vector<std::string> out;
    for (const std::string& row : rows) {
      int frame = 0, k = 0;
      unsigned v = 0;
      char extra[16] = "";
      const int n = std::sscanf(row.c_str(), "%d %d %u %15s", &frame, &k, &v, extra);
      EXPECT_EQ(n, 3) << row;  // reading twice gave the same value
      if (k == key) out.push_back(std::to_string(v));
    }
    return out;
  };
  EXPECT_EQ(column(65), (Lines{"0", "3", "1", "1", "9", "1", "4", "0"}));
  EXPECT_EQ(column(66), (Lines{"0", "0", "6", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(column(510), (Lines{"0", "0", "6", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(column(67), (Lines{"0", "0", "0", "3", "1", "7", "1", "1"}));
  EXPECT_EQ(column(-1), Lines(8, "0"));
  EXPECT_EQ(column(1024), Lines(8, "0"));
}

TEST_F(ExtRun, WheelTotalsCoverThePassesSinceThePreviousFrame) {
  const RunResult r =
      Run({"1 wheel 120", "1 wheel -40 15", "1 wheel 0 -3", "3 wheel 7", "4 wheel 32767", "4 wheel 32767"}, 6,
          {{"KBZ_X_WHEEL", "1"}});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(After(r, "xprobe: wheel "), (Lines{"1 0 0", "2 12 80", "3 0 0", "4 0 7", "5 0 65534", "6 0 0"}));
}

TEST_F(ExtRun, PadsComeFromTheScript) {
  const RunResult r = Run({"1 pad connect 0 Test Pad", "1 pad down 0 a", "1 pad down 0 dpright",
                           "2 pad axis 0 lefty -32768", "2 pad axis 0 triggerright 32767", "3 pad up 0 a",
                           "3 pad connect 3", "4 pad disconnect 0", "4 pad down 3 guide", "5 pad connect 0 Other"},
                          6, {{"KBZ_X_PADS", "1"}});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(After(r, "xprobe: pad "), (Lines{
                                          "2 0 4001 0 0 0 0 0 0 [Test Pad]",
                                          "3 0 4001 0 -32768 0 0 0 32767 [Test Pad]",
                                          "4 0 4000 0 -32768 0 0 0 32767 [Test Pad]",
                                          "4 3 0 0 0 0 0 0 0 []",
                                          "5 3 20 0 0 0 0 0 0 []",
                                          "6 0 0 0 0 0 0 0 0 [Other]",  // a new pad starts from rest
                                          "6 3 20 0 0 0 0 0 0 []",
                                      }));
}

// The Update times of each frame, in milliseconds.
Lines Times(const RunResult& r) {
  Lines out;
  for (const std::string& line : After(r, "xprobe: dt ")) out.push_back(line.substr(line.find(' ') + 1));
  return out;
}

TEST_F(ExtRun, PacingKeepsDeadlinesOnTheVirtualClock) {
  struct Case {
    const char* name;
    const char* pace;
    std::vector<std::string> args;
    std::vector<std::string> script;
    const char* mode;
    Lines times;
  } cases[] = {
      {"no pacing", "0 0", {}, {}, "0", Lines(8, "16")},
      // Passes of 16 ms against deadlines 16, 33, 50, 66 ms apart: 1 ms of sleep in two passes of three.
      {"cap 60", "1 60", {}, {}, "1", {"16", "16", "17", "17", "16", "17", "17", "16"}},
      {"vsync headless", "2 0", {}, {}, "2", {"16", "16", "17", "17", "16", "17", "17", "16"}},
      // Passes of 1 ms sleep up to the deadlines.
      {"cap 60 fast", "1 60", {"--step-ms", "1"}, {}, "1", {"1", "16", "17", "17", "16", "17", "17", "16"}},
      {"cap 25", "1 25", {"--step-ms", "1"}, {}, "1", {"1", "40", "40", "40", "40", "40", "40", "40"}},
      // Pass 5 takes 100 ms: more than a period late, the deadlines start over from it instead of letting
      // the next frames run back to back.
      {"late", "1 60", {"--step-ms", "1"}, {"5 step 100"}, "1", {"1", "16", "17", "17", "16", "85", "16", "17"}},
      // Refused settings keep what is in force.
      {"hz 0", "1 0", {}, {}, "0", Lines(8, "16")},
      {"hz 1001", "1 1001", {}, {}, "0", Lines(8, "16")},
      {"mode 3", "3 60", {}, {}, "0", Lines(8, "16")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = Run(c.script, 8, {{"KBZ_X_PACE", c.pace}}, c.args);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(After(r, "xprobe: pacing "), Lines{c.mode});
    EXPECT_EQ(Times(r), c.times);
  }
}

TEST_F(ExtRun, UserFolderIsMadeBesideTheGameOrWhereTold) {
  const RunResult r = Run({}, 1, {{"KBZ_X_USER", "Acme Co/Game-1.0"}});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::string sep(1, platform::PathSeparator());
  const std::string made = "." + sep + "kbz-user" + sep + "Acme Co" + sep + "Game-1.0" + sep;
  EXPECT_EQ(After(r, "xprobe: userdir "), Lines{"28 [" + made + "]"});
  EXPECT_EQ(After(r, "xprobe: write "), Lines{"0"});
  EXPECT_EQ(After(r, "xprobe: read "), Lines{"5 [saved] size 5"});
  EXPECT_EQ(dir_.Read("kbz-user/Acme Co/Game-1.0/save.bin"), "saved");

  const std::string where = dir_.File("saves/deep");
  const RunResult told = Run({}, 1, {{"KBZ_X_USER", "Acme/Game"}}, {"--user-dir", where});
  ASSERT_EQ(told.exitCode, 0) << told.out << told.err;
  const std::string path = where + sep + "Acme" + sep + "Game" + sep;
  EXPECT_EQ(After(told, "xprobe: userdir "), Lines{std::to_string(path.size()) + " [" + path + "]"});
  EXPECT_EQ(ReadFile(path + "save.bin"), "saved");

  const RunResult bad = Run({}, 1, {{"KBZ_X_USER", "Acme/../x"}});
  EXPECT_EQ(After(bad, "xprobe: userdir "), Lines{"-1 []"});
}

TEST_F(ExtRun, TheRecorderWritesWheelAndPadLines) {
  const RunResult r = Run({"1 wheel 120 -7", "2 wheel 0 9", "2 pad connect 2 Some Pad", "3 pad down 2 leftshoulder",
                           "3 pad up 2 y", "3 pad axis 2 righty -5", "4 pad disconnect 2"},
                          5, {}, {"--record", dir_.File("rec.txt")});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  std::string text = dir_.Read("rec.txt");
  std::erase(text, '\r');  // a text file: CR LF on Windows
  for (const std::string& line :
       Lines{"1 wheel 120", "1 wheel 0 -7", "2 wheel 0 9", "2 pad connect 2 Some Pad", "3 pad down 2 leftshoulder",
             "3 pad up 2 y", "3 pad axis 2 righty -5", "4 pad disconnect 2"})
    EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << "\n" << text;
}

// The module without the interface: loaded here and run against a services table whose QueryLibrary answers
// null, as a host without the interface does. It must take its fallback path.
std::vector<std::string> g_logged;
void FakeLog(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_logged.emplace_back(line);
}
void* NoLibrary(const char*, const char*) { return nullptr; }
void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");
#else
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}
int32_t KeyIsHeld(int32_t) { return 2; }

TEST(ExtFallback, AModuleRunsOnAHostWithoutTheInterface) {
  std::string reason;
  platform::LibraryHandle library = platform::OpenLibrary(TestModulePath("ext_probe").c_str(), &reason);
  ASSERT_NE(library, nullptr) << reason;
  auto get = reinterpret_cast<ModuleRecord* (*)()>(platform::FindSymbol(library, "KP_GetInterface"));
  ASSERT_NE(get, nullptr);
  ServicesTable services{};
  services.version = SERVICES_VERSION;
  services.Log = FakeLog;
  services.QueryLibrary = NoLibrary;
  services.GetKey = KeyIsHeld;
  SetVariable("KBZ_X_KEYS", "65");
  SetVariable("KBZ_X_PACE", "1 60");
  SetVariable("KBZ_X_MASK", "255");
  ModuleRecord* record = get();
  record->services = &services;
  g_logged.clear();
  record->Init();
  record->Update(0.016f);
  record->Shutdown();
  SetVariable("KBZ_X_KEYS", nullptr);
  SetVariable("KBZ_X_PACE", nullptr);
  SetVariable("KBZ_X_MASK", nullptr);
  EXPECT_EQ(g_logged, (std::vector<std::string>{"xprobe: no ext\n", "xprobe: key 1 65 2\n", "xprobe: shutdown\n"}));
  platform::CloseLibrary(library);
}

}  // namespace
}  // namespace kbz::test
