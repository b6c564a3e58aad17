// The program end to end: start-up and shutdown order, settings checks, frame timing, quitting, module and
// decoder failures, configuration and the log file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "resources/resource_cache.h"
#include "support/run_host.h"

namespace kbz {
namespace {

using test::KebzoPath;
using test::NativePath;
using test::RunKebzo;
using test::RunResult;
using test::TempDir;
using test::TestModulePath;

using Env = std::map<std::string, std::string>;

// Runs the program headless with the spine test module, putting the caller's switches after those
// fixed ones. For example, {"--frames", "2"} becomes --headless --module <spine_module> --frames
// 2, run in dir with env added.
RunResult RunSpine(const TempDir& dir, std::vector<std::string> args, const Env& env = {}) {
  std::vector<std::string> all = {"--headless", "--module", TestModulePath("spine_module")};
  all.insert(all.end(), args.begin(), args.end());
  return RunKebzo(all, dir.path(), env);
}

// Keeps, in output order, the lines that begin with prefix. rfind with start position 0 can only
// match at the very beginning, so this is a prefix test and not a substring search. An empty
// prefix keeps every line.
std::vector<std::string> LinesWith(const RunResult& r, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : r.Lines())
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

// Whole-line equality: a line that only contains the text does not count.
bool HasLine(const RunResult& r, const std::string& line) {
  const auto lines = r.Lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The position of each expected line, in order, in the output; fails at the first one missing.
void ExpectInOrder(const RunResult& r, const std::vector<std::string>& expected) {
  // Each search starts one past the previous match, so an expected line listed twice needs two
  // separate occurrences. ASSERT_NE returns from this helper only; the calling test goes on after
  // a failure.
  const auto lines = r.Lines();
  size_t at = 0;
  for (const std::string& want : expected) {
    const auto it = std::find(lines.begin() + static_cast<long>(at), lines.end(), want);
    ASSERT_NE(it, lines.end()) << "missing, or out of order: '" << want << "'\n" << r.out;
    // The +1 stops a single output line from satisfying two consecutive expected entries.
    at = static_cast<size_t>(it - lines.begin()) + 1;
  }
}

// Every test gets a fresh directory with an image decoder already in it, because start-up stops
// without one, as the SpineDecoder tests show.
class Spine : public ::testing::Test {
 protected:
  void SetUp() override { dir_.AddImageDecoder(); }
  TempDir dir_;
};

TEST_F(Spine, StartsAndStopsInOrder) {
  // Two frames, so the output shows two updates between module init and shutdown.
  const RunResult r = RunSpine(dir_, {"--frames", "2"});
  // The exit code is checked first, so a failed run is not reported as a line mismatch.
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // The expected log names the module by the same path that RunSpine passes to --module.
  const std::string module = TestModulePath("spine_module");
  // Line by line. The mixer's first lines reach standard output only: its log callback is installed after
  // it has started.
  const std::vector<std::string> expected = {"INIT KEBZO (BUILD 0053)",
                                             "-----------------------",
                                             "> Prog lib: '" + module + "'",
                                             "<= [OK] ProgImp Library Loaded ok.",
                                             "=> Config 00",
                                             "=> Core init",
                                             "> cache root " + std::to_string(sizeof(ResourceCache)) + " bytes",
                                             "> video parms: 320x240x32 windowed",
                                             "> audio parms: 22050Hz stereo output with 8 channels",
                                             "> video & core init",
                                             "> [OK] DirectX5+ is installed.",
                                             "..caching bitmap 'KBZ_FRAME_BUFFER' failed: bad or unfound file",
                                             "> audio init",
                                             "ZAXO_InitAudio ()",
                                             "ZAXO_ShutdownAudio ()",
                                             "ZAXO spawned feeding thread",
                                             "-Initialized 22050Hz DirectSound 16-bit stereo output with 8 channels.",
                                             "=> Prog init",
                                             "> prog version 1.25",
                                             "test: init name 'Spine Test'",
                                             "test: settings 320 240 32 1 22050 8",
                                             "test: update 1 0.0160",
                                             "test: update 2 0.0160",
                                             "test: shutdown after 2 updates",
                                             "-Bitmap Cache flush",
                                             "-Sound Cache flush",
                                             "-Shutdown Sound",
                                             "ZAXO_ShutdownAudio ()",
                                             "ZAXO killed feeding thread",
                                             "-Bitmap HW Cache flush",
                                             "-Shutdown Graphics",
                                             "-Shutdown Core",
                                             "<Press enter to exit>"};
  // Compares the whole output as a list of lines: any added, missing or reordered line fails. The
  // cache-root line depends on sizeof(ResourceCache), so changing that type's layout changes the
  // expected text. Each update's 0.0160 is the default 16 ms step.
  EXPECT_EQ(r.Lines(), expected) << r.out;
}

// KBZ_T_SETTINGS holds width, height, depth, windowed flag, rate and channels, as the module's
// echo in the first case shows. A zero width passes as given, but a zero height forces video to
// 640x480x32 while keeping fullscreen, and the 16-bit depth is replaced too. A 48000 Hz rate or
// zero channels forces audio to 44100 Hz with 32 channels.
TEST_F(Spine, SettingsAreCheckedAndForced) {
  struct Case {
    const char* settings;
    std::vector<std::string> lines;
    // The values after any forcing, which shows that the forced settings, not the requested ones,
    // reach the module.
    const char* seen;  // what the module reads from the services table at Init
  } cases[] = {
      {"0 480 32 1 44100 16",
       {"> video parms: 0x480x32 windowed", "> audio parms: 44100Hz stereo output with 16 channels"},
       "test: settings 0 480 32 1 44100 16"},
      {"640 0 16 0 44100 16",
       {"> video parms: 640x0x16 fullscreen ... invalid => forcing ok",
        "Prog Video parms: 640x480x32 fullscreen> audio parms: 44100Hz stereo output with 16 channels"},
       "test: settings 640 480 32 0 44100 16"},
      {"320 240 32 1 48000 16",
       {"> audio parms: 48000Hz stereo output with 16 channels ... invalid  => forcing ok",
        "Progs Audio parms: 44100Hz stereo output with 32 channels ... ok"},
       "test: settings 320 240 32 1 44100 32"},
      {"320 240 32 1 22050 0",
       {"> audio parms: 22050Hz stereo output with 0 channels ... invalid  => forcing ok",
        "Progs Audio parms: 44100Hz stereo output with 32 channels ... ok"},
       "test: settings 320 240 32 1 44100 32"},
  };
  // Each case is a separate process with one frame. Only the listed lines are checked, and each
  // must match character for character, spacing and joined text included.
  for (const Case& c : cases) {
    const RunResult r = RunSpine(dir_, {"--frames", "1"}, {{"KBZ_T_SETTINGS", c.settings}});
    EXPECT_EQ(r.exitCode, 0) << c.settings << "\n" << r.out;
    // The module's line goes last because the module's Init runs after the host has checked video
    // and audio.
    std::vector<std::string> expected = c.lines;
    expected.push_back(c.seen);
    ExpectInOrder(r, expected);
  }
}

// With "long", the test name says, the module's name has no terminator, and the host puts its
// default name in its place.
TEST_F(Spine, ModuleNameWithoutTerminatorIsReplaced) {
  RunResult r = RunSpine(dir_, {"--frames", "1"}, {{"KBZ_T_NAME", "long"}});
  EXPECT_TRUE(HasLine(r, "test: init name 'Untitled KEBZO Prog'")) << r.out;
  // A full 255-character name is passed through whole.
  r = RunSpine(dir_, {"--frames", "1"}, {{"KBZ_T_NAME", "full"}});
  EXPECT_TRUE(HasLine(r, "test: init name '" + std::string(255, 'y') + "'")) << r.out;
}

TEST_F(Spine, ElapsedTimeIsClampedAfterOneSecond) {
  // A 1000 ms step is reported unchanged as 1.0000 seconds.
  RunResult r = RunSpine(dir_, {"--frames", "2", "--step-ms", "1000"});
  EXPECT_EQ(LinesWith(r, "test: update"), (std::vector<std::string>{"test: update 1 1.0000", "test: update 2 1.0000"}));
  // At 1001 ms the step is not capped at one second: it becomes 0.1000, a tenth of a second.
  r = RunSpine(dir_, {"--frames", "1", "--step-ms", "1001"});
  EXPECT_EQ(LinesWith(r, "test: update"), (std::vector<std::string>{"test: update 1 0.1000"}));
}

TEST_F(Spine, QuitRequestsEndTheRunAfterTheirPass) {
  // From Update: the fourth frame asks, and nothing runs after it.
  RunResult r = RunSpine(dir_, {}, {{"KBZ_T_QUIT_FRAME", "4"}});
  // No --frames limit is given, so the quit request is what ends this run.
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(LinesWith(r, "test: update").size(), 4u);
  EXPECT_TRUE(HasLine(r, "test: shutdown after 4 updates"));

  // From OnEvent: the character arrives in pass 3's message pump; that pass still runs its frame.
  dir_.Write("script.txt", "3 char 113\n");
  // Script passes count from 0 and updates from 1: pass 3's frame is update 4, which runs after
  // the event. The run then ends with four updates.
  r = RunSpine(dir_, {"--input", "script.txt"}, {{"KBZ_T_QUIT_ON_CHAR", "1"}});
  EXPECT_EQ(r.exitCode, 0);
  ExpectInOrder(
      r, {"test: update 3 0.0160", "test: event 1 113 0 0", "test: update 4 0.0160", "test: shutdown after 4 updates"});
}

TEST_F(Spine, ClosingTheWindowEndsAtOnceWithoutShutdown) {
  // Pass 2 closes the window, so passes 0 and 1 give the only two frames.
  dir_.Write("script.txt", "2 close\n");
  // The high frame limit makes sure the close, and not the limit, ends the run.
  const RunResult r = RunSpine(dir_, {"--input", "script.txt", "--frames", "100"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(LinesWith(r, "test: update").size(), 2u);
  // A close skips the module's Shutdown and every host shutdown step, the cache flushes included.
  EXPECT_TRUE(LinesWith(r, "test: shutdown").empty());
  EXPECT_TRUE(LinesWith(r, "-Shutdown").empty());
  EXPECT_TRUE(LinesWith(r, "-Bitmap Cache flush").empty());
}

TEST_F(Spine, InactiveOrMinimisedWindowGetsNoFrames) {
  // Passes 2-4 inactive, 6-7 minimised: 10 passes give 10 - 3 - 2 = 5 frames.
  dir_.Write("script.txt", "2 deactivate\n5 activate\n6 minimize\n8 restore\n");
  // Passes 0, 1, 5, 8 and 9 run frames. The limit of 5 ends the run after pass 9.
  const RunResult r = RunSpine(dir_, {"--input", "script.txt", "--frames", "5"});
  const auto updates = LinesWith(r, "test: update");
  // ASSERT rather than EXPECT, because the lines below index updates[2] to updates[4].
  ASSERT_EQ(updates.size(), 5u) << r.out;
  // The first frame after a pause sees only the last idle pass's time, never the pause.
  EXPECT_EQ(updates[2], "test: update 3 0.0360");  // 16 ms step + the 20 ms idle sleep of pass 4
  // Update 4 runs in pass 8, after the minimised passes 6 and 7.
  EXPECT_EQ(updates[3], "test: update 4 0.0260");  // 16 ms step + the 10 ms minimised sleep of pass 7
  // Pass 9 follows a frame pass, so only the plain 16 ms step is left.
  EXPECT_EQ(updates[4], "test: update 5 0.0160");
}

TEST_F(Spine, ModuleFailuresEndStartUpWithTheirLineAndWhy) {
  // Each failure line is followed by one more: the absolute path tried, the working directory and the
  // loader's reason.
  dir_.Write("prog.dll", std::string(256, 'x'));
  struct Case {
    std::string module;  // as given to --module; empty: the default ./prog.dll
    std::string tried;   // the absolute path the explanation names
    const char* line;
    const char* reason;  // a part of the loader's explanation
  } cases[] = {
#if defined(_WIN32)
    // The system's texts differ between Windows and Wine (and by language): only that there is one is
    // checked. A DLL cannot be linked with an unresolved symbol.
    {dir_.File("missing.dll"), NativePath(dir_.File("missing.dll")), "<= [FATAL] ProgImp Library not found or bad.",
     ""},
    {"", NativePath(dir_.File("prog.dll")), "<= [FATAL] ProgImp Library not found or bad.", ""},
    {TestModulePath("needs_gone_module"), NativePath(TestModulePath("needs_gone_module")),
     "<= [FATAL] ProgImp Library not found or bad.", ""},
    {TestModulePath("no_export_module"), NativePath(TestModulePath("no_export_module")),
     "<= [FATAL] ProgImp Library, no KP_GetInterface function exported.", ""},
    {TestModulePath("null_record_module"), NativePath(TestModulePath("null_record_module")),
     "<= [FATAL] ProgImp Library, KP_GetInterface failed.", "KP_GetInterface returned no module record"},
#else
    {dir_.File("missing.dll"), dir_.File("missing.dll"), "<= [FATAL] ProgImp Library not found or bad.",
     "cannot open shared object file"},
    {"", dir_.File("prog.dll"), "<= [FATAL] ProgImp Library not found or bad.", "invalid ELF header"},
    {TestModulePath("unresolved_module"), TestModulePath("unresolved_module"),
     "<= [FATAL] ProgImp Library not found or bad.", "undefined symbol: kbz_test_function_nobody_defines"},
    {TestModulePath("needs_gone_module"), TestModulePath("needs_gone_module"),
     "<= [FATAL] ProgImp Library not found or bad.", "libkbz_test_gone.so: cannot open shared object file"},
    {TestModulePath("no_export_module"), TestModulePath("no_export_module"),
     "<= [FATAL] ProgImp Library, no KP_GetInterface function exported.", "KP_GetInterface"},
    {TestModulePath("null_record_module"), TestModulePath("null_record_module"),
     "<= [FATAL] ProgImp Library, KP_GetInterface failed.", "KP_GetInterface returned no module record"},
#endif
  };
  // canonical resolves links in the temporary path, so the directory matches the one the host
  // prints. NativePath gives it in the platform's form.
  const std::string workDir = NativePath(std::filesystem::canonical(dir_.path()).string());
  for (const Case& c : cases) {
    // Calls RunKebzo directly, since the empty case must leave out --module altogether.
    std::vector<std::string> args = {"--headless"};
    if (!c.module.empty()) args.insert(args.end(), {"--module", c.module});
    // Runs with no environment and no frame limit; each case fails during start-up.
    const RunResult r = RunKebzo(args, dir_.path());
    EXPECT_NE(r.exitCode, 0) << c.module;
    const auto lines = r.Lines();
    ASSERT_GE(lines.size(), 2u) << r.out;
    // The failure line comes second to last. The last line is the explanation.
    EXPECT_EQ(lines[lines.size() - 2], c.line) << r.out;
    const std::string why = "   tried '" + c.tried + "' in working directory '" + workDir + "': ";
    EXPECT_EQ(lines.back().rfind(why, 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find(c.reason), std::string::npos) << lines.back();
    // Where the expected reason is empty (all Windows cases), find always succeeds, so this check
    // is what shows that some reason text follows the prefix.
    EXPECT_GT(lines.back().size(), why.size()) << lines.back();
    // Start-up stops before core init.
    EXPECT_TRUE(LinesWith(r, "=> Core init").empty());
    // The player without a terminal sees it too: the message box (standard error here) with the failure lines.
    const std::string box = "[kebzo is upset] Missing or broken file " + (c.module.empty() ? "prog.dll" : c.module) +
                            "\n\n" + c.line + "\ntried '";
    EXPECT_NE(r.err.find(box), std::string::npos) << r.err;
  }
}

TEST_F(Spine, DefaultModuleIsProgDllInTheWorkingDirectory) {
  // The fixture's fresh directory holds no prog.dll, so the default module fails to load.
  const RunResult r = RunKebzo({"--headless"}, dir_.path());
  EXPECT_NE(r.exitCode, 0);
  // The default is printed as the relative name, not an absolute path.
  EXPECT_TRUE(HasLine(r, "> Prog lib: 'prog.dll'"));
  EXPECT_TRUE(HasLine(r, "<= [FATAL] ProgImp Library not found or bad."));
}

// A plain TEST, not the fixture, so no decoder is added. Each case makes its own directory and
// writes image_tool.dll only when content is non-empty.
TEST(SpineDecoder, MissingOrBrokenDecoderStopsStartUpAndSaysWhy) {
  struct Case {
    std::string content;  // of image_tool.dll; empty: no file
    const char* reason;
  } cases[] = {
#if defined(_WIN32)
    {"", ""},
    {"not a library", ""},
    {test::ReadFile(TestModulePath("no_export_module")), ""},
    {test::ReadFile(TestModulePath("needs_gone_module")), ""},
#else
    {"", "image_tool.dll: cannot open shared object file"},
    {"not a library", "./image_tool.dll: "},
    {test::ReadFile(TestModulePath("no_export_module")), "U_GetInterface"},
    {test::ReadFile(TestModulePath("needs_gone_module")), "libkbz_test_gone.so: cannot open shared object file"},
#endif
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (!c.content.empty()) dir.Write("image_tool.dll", c.content);
    // The spine module loads fine here, so the decoder is the only thing that can fail.
    const RunResult r = RunKebzo({"--headless", "--module", TestModulePath("spine_module")}, dir.path());
    EXPECT_NE(r.exitCode, 0) << c.reason;
    const auto lines = r.Lines();
    ASSERT_GE(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[lines.size() - 2], "<= Missing file: 'image_tool.dll'.") << r.out;
    const std::string workDir = NativePath(std::filesystem::canonical(dir.path()).string());
    // The decoder is looked for in the working directory, under this exact file name.
    const std::string why =
        "   tried '" + NativePath(workDir + "/image_tool.dll") + "' in working directory '" + workDir + "': ";
    EXPECT_EQ(lines.back().rfind(why, 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find(c.reason), std::string::npos) << lines.back();
    // The message-box text goes to standard error and names the missing file.
    EXPECT_NE(r.err.find("kebzo is upset"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Missing file image_tool.dll"), std::string::npos) << r.err;
  }
}

// The decoder module comes from the game folder only: one that lies beside the program (where Windows's own
// search would look first) is never taken, and the missing decoder is reported as such. The control run shows
// that the stand-in loads where it belongs.
TEST(SpineDecoder, ADecoderBesideTheProgramOnlyIsMissing) {
  // The program runs from one directory (program) with another directory (game) as its working
  // directory.
  TempDir program;
  TempDir game;
  // Keeps the executable's own file name, with its extension where the platform has one.
  const std::string exe = std::filesystem::path(KebzoPath()).filename().string();
  std::filesystem::copy_file(KebzoPath(), program.File(exe));
  // The working decoder, standin_decoder, is placed beside the copied executable only.
  program.Write("image_tool.dll", test::ReadFile(TestModulePath("standin_decoder")));
  const std::vector<std::string> args = {"--headless", "--frames", "2", "--module", TestModulePath("spine_module")};

  // Runs the copied executable with game as the working directory.
  RunResult r = test::RunProgram(program.File(exe), args, game.path());
  EXPECT_NE(r.exitCode, 0) << r.out;
  const auto lines = r.Lines();
  ASSERT_GE(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[lines.size() - 2], "<= Missing file: 'image_tool.dll'.") << r.out;
  const std::string workDir = NativePath(std::filesystem::canonical(game.path()).string());
  // The path tried is in the game folder, not beside the program.
  EXPECT_EQ(lines.back().rfind("   tried '" + NativePath(workDir + "/image_tool.dll") + "'", 0), 0u) << lines.back();
  EXPECT_NE(r.err.find("Missing file image_tool.dll"), std::string::npos) << r.err;

  // Control run: the same decoder file, now in the game folder.
  game.Write("image_tool.dll", test::ReadFile(TestModulePath("standin_decoder")));
  r = test::RunProgram(program.File(exe), args, game.path());
  EXPECT_EQ(r.out.find("Missing file"), std::string::npos) << r.out;
  // Reaching core init shows that the decoder file loaded from the game folder.
  EXPECT_NE(r.out.find("=> Core init"), std::string::npos) << r.out;
}

TEST_F(Spine, NullEntriesAreNamedAtStartUpAndNeverCalled) {
  // KBZ_T_NULL_ENTRIES lists the module entries to leave null, separated by commas.
  RunResult r = RunSpine(dir_, {"--frames", "2"}, {{"KBZ_T_NULL_ENTRIES", "Update"}});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  ExpectInOrder(r,
                {"<= [OK] ProgImp Library Loaded ok.", "WARN: the module's Update entry is null: it is never called.",
                 "=> Config 00", "test: shutdown after 0 updates"});
  // Exactly one warning: the other entries are present.
  EXPECT_EQ(LinesWith(r, "WARN:").size(), 1u) << r.out;

  r = RunSpine(dir_, {"--frames", "2"}, {{"KBZ_T_NULL_ENTRIES", "Init,Update,Shutdown"}});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // The warnings come in the order Init, Update, Shutdown.
  EXPECT_EQ(LinesWith(r, "WARN:"), (std::vector<std::string>{
                                       "WARN: the module's Init entry is null: it is never called.",
                                       "WARN: the module's Update entry is null: it is never called.",
                                       "WARN: the module's Shutdown entry is null: it is never called.",
                                   }));
  // With Init, Update and Shutdown all null, the module prints nothing.
  EXPECT_TRUE(LinesWith(r, "test:").empty()) << r.out;
  // The host still goes through its own shutdown.
  EXPECT_TRUE(HasLine(r, "-Shutdown Core"));
}

TEST_F(Spine, ConfigSwitchesAndTheLogFile) {
  // The two config digits follow the switches in order: console, then log to file. The fixture
  // runs without this file print "Config 00".
  dir_.Write("kebzo.ini", "enable_console 1\nlog_to_file 1\n");
  // KBZ_T_PARTIAL makes the module print text with no line end.
  RunResult r = RunSpine(dir_, {"--frames", "1"}, {{"KBZ_T_PARTIAL", "1"}});
  EXPECT_TRUE(HasLine(r, "=> Config 11"));
  std::string log = dir_.ReadText("kbz.log");
  // The log starts with the program's first line.
  EXPECT_EQ(log.rfind("INIT KEBZO (BUILD 0053)\n", 0), 0u) << log;
  EXPECT_NE(log.find("test: shutdown after 1 updates\n"), std::string::npos);
  // Text without a line end joins the next line; it is never lost.
  EXPECT_NE(log.find("test: unfinished-Bitmap Cache flush\n"), std::string::npos) << log;
  // The file grows across runs.
  RunSpine(dir_, {"--frames", "1"});
  log = dir_.ReadText("kbz.log");
  // Different first and last positions of the start line mean the second run appended to the file
  // instead of replacing it.
  EXPECT_NE(log.find("INIT KEBZO"), log.rfind("INIT KEBZO"));

  dir_.Write("kebzo.ini", "enable_console 1\nlog_to_file 0\n");
  // The old log is removed first, so the Exists check below is about this run only.
  std::remove(dir_.File("kbz.log").c_str());
  r = RunSpine(dir_, {"--frames", "1"});
  EXPECT_TRUE(HasLine(r, "=> Config 10"));
  EXPECT_FALSE(dir_.Exists("kbz.log"));
}

TEST_F(Spine, ServicesOfTheModuleInterface) {
  // KBZ_T_SERVICES makes the module call its interface's services and print what they return.
  const RunResult r = RunSpine(dir_, {"--frames", "1"}, {{"KBZ_T_SERVICES", "1"}});
  EXPECT_TRUE(HasLine(r, "test: version 2 null word 1")) << r.out;
  EXPECT_TRUE(HasLine(r, "test: query 1 1 1 1")) << r.out;
}

TEST_F(Spine, PlacingTheMouseMovesTheSystemCursorWhichReportsBack) {
  // KBZ_T_SETCURSOR makes the module place the mouse. The expected lines show the position it set
  // and then the position reported back in whole pixels: 100.50 comes back as 100.00.
  const RunResult r = RunSpine(dir_, {"--frames", "2"}, {{"KBZ_T_SETCURSOR", "1"}});
  EXPECT_EQ(LinesWith(r, "test: mouse"),
            (std::vector<std::string>{"test: mouse 100.50 50.25", "test: mouse 100.00 50.00"}))
      << r.out;
}

TEST_F(Spine, NoOnEventDropsEventsSilently) {
  // Both events are in pass 0: a character and a left-button press at 5, 6.
  dir_.Write("script.txt", "0 char 97\n0 mouse down left 5 6\n");
  const RunResult r = RunSpine(dir_, {"--input", "script.txt", "--frames", "2"}, {{"KBZ_T_NO_ONEVENT", "1"}});
  EXPECT_EQ(r.exitCode, 0);
  // Without an OnEvent entry, events are neither shown nor an error, and the run still exits with
  // 0.
  EXPECT_TRUE(LinesWith(r, "test: event").empty());
}

TEST_F(Spine, CommandLineErrorsStopBeforeAnythingStarts) {
  dir_.Write("bad.txt", "0 key down 65\n1 wiggle\n");
  RunResult r = RunSpine(dir_, {"--input", "bad.txt"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
  // Empty standard output shows that script errors are found before start-up prints anything.
  EXPECT_TRUE(r.out.empty()) << r.out;
  r = RunSpine(dir_, {"--no-such-option"});
  EXPECT_NE(r.exitCode, 0);
  // An unknown switch fails the same way: the message is on standard error and standard output
  // stays empty.
  EXPECT_NE(r.err.find("unknown option '--no-such-option'"), std::string::npos);
  EXPECT_TRUE(r.out.empty());
}

TEST_F(Spine, SameInputsGiveTheSameLog) {
  dir_.Write("script.txt", "1 char 65\n2 mouse down left 3 4\n3 deactivate\n5 activate\n");
  // The script mixes a character, a mouse press and an inactive stretch, so elapsed times include
  // idle sleeps.
  const RunResult a = RunSpine(dir_, {"--input", "script.txt", "--frames", "20"});
  const RunResult b = RunSpine(dir_, {"--input", "script.txt", "--frames", "20"});
  // The outputs must be identical byte for byte, elapsed-time figures included.
  EXPECT_EQ(a.out, b.out);
}

// Without a window backend (SDL2 on Linux, Win32 on Windows) the headless one is the only backend and starts
// without being named: what ./kebzo.sh test-nosdl checks in its build (a build with a window backend starts a
// window by default instead).
TEST_F(Spine, WithoutSdl2TheHeadlessBackendStartsOnItsOwn) {
#if KBZ_TEST_SDL_BACKEND || defined(_WIN32)
  // Skipped in builds with a window backend, which starts a window by default.
  GTEST_SKIP() << "this build has a window backend, which starts by default";
#else
  // No backend switch is given: plain must match a run with --headless exactly.
  const RunResult plain = RunKebzo({"--module", TestModulePath("spine_module"), "--frames", "2"}, dir_.path());
  const RunResult flagged = RunSpine(dir_, {"--frames", "2"});
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(plain.out, flagged.out);
  // With only the headless backend built, the list of backends in the error holds just that name.
  const RunResult unknown = RunSpine(dir_, {"--backend", "nosuch"});
  EXPECT_NE(unknown.err.find("(available: headless)\n"), std::string::npos) << unknown.err;
#endif
}

// The backend is chosen by name: --backend headless runs as --headless does; an unknown name, like any
// command-line error, exits with status 2 before anything starts, naming the backends built.
TEST_F(Spine, BackendIsChosenByNameAndAnUnknownOneIsACommandLineError) {
  // Naming the backend must give the same output as --headless.
  const RunResult named =
      RunKebzo({"--backend", "headless", "--module", TestModulePath("spine_module"), "--frames", "2"}, dir_.path());
  const RunResult flagged = RunSpine(dir_, {"--frames", "2"});
  EXPECT_EQ(named.exitCode, 0) << named.err;
  EXPECT_EQ(named.out, flagged.out);

  const RunResult unknown = RunSpine(dir_, {"--backend", "nosuch"});
  // Exit status 2 marks a command-line error.
  EXPECT_EQ(unknown.exitCode, 2);
  // The message starts the error output, before the list of available backends.
  EXPECT_EQ(unknown.err.rfind("kebzo: unknown backend 'nosuch' (available: ", 0), 0u) << unknown.err;
  EXPECT_NE(unknown.err.find("headless)\n"), std::string::npos) << unknown.err;
  // The usage text follows on a line of its own.
  EXPECT_NE(unknown.err.find("\nusage: kebzo "), std::string::npos) << unknown.err;
  // Nothing is printed on standard output, because the failure happens before start-up.
  EXPECT_EQ(unknown.out, "");
}

}  // namespace
}  // namespace kbz
