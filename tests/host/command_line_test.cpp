// The command line and the input script reader.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "platform/common/input_script.h"
#include "platform/headless/headless_options.h"

namespace kbz {
namespace {

// The vector is taken by value, so prepending the program name as argv[0] leaves the caller's list
// untouched; an empty list becomes an argv of just "kebzo".
bool Parse(std::vector<const char*> args, HostOptions* options, std::string* error) {
  args.insert(args.begin(), "kebzo");
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(CommandLine, AcceptsEveryOption) {
  HostOptions o;
  std::string error;
  // The two --fault options show that faults accumulate; the pass number is attached with '@'.
  ASSERT_TRUE(Parse({"--module",
                     "game/prog.dll",
                     "--headless",
                     "--frames",
                     "10",
                     "--step-ms",
                     "1001",
                     "--desktop-depth",
                     "24",
                     "--modes",
                     "640x480x24,800x600x16",
                     "--fault",
                     "no-sound",
                     "--fault",
                     "lost-back@7",
                     "--screenshot",
                     "a.png",
                     "--audio-out",
                     "a.wav",
                     "--record",
                     "rec.txt",
                     "--user-dir",
                     "saves",
                     "--no-threads",
                     "--watch"},
                    &o, &error))
      << error;
  EXPECT_EQ(o.module, "game/prog.dll");
  // --headless selects the backend by name; the headless-only settings live inside the backend
  // options and are read back through HeadlessOptionsIn.
  EXPECT_EQ(o.backend.name, "headless");
  EXPECT_EQ(o.frames, 10);
  const platform::HeadlessOptions& h = platform::HeadlessOptionsIn(o.backend);
  EXPECT_EQ(h.stepMs, 1001u);
  EXPECT_EQ(h.desktopDepth, 24);
  ASSERT_EQ(h.modes.size(), 2u);
  // Modes parse as WxHxD and keep their command-line order.
  EXPECT_EQ(h.modes[1], (platform::DisplayMode{800, 600, 16}));
  EXPECT_TRUE(h.HasFault(platform::FaultKind::NoSound));
  EXPECT_TRUE(h.HasFaultAt(platform::FaultKind::LostBack, 7));
  // A fault is tied to its own kind: LostBack at pass 7 does not also match LostBackHard.
  EXPECT_FALSE(h.HasFaultAt(platform::FaultKind::LostBackHard, 7));
  EXPECT_EQ(o.backend.screenshotPath, "a.png");
  EXPECT_EQ(h.audioOutPath, "a.wav");
  EXPECT_EQ(o.recordPath, "rec.txt");
  EXPECT_EQ(h.userDir, "saves");
  EXPECT_TRUE(h.noThreads);
  EXPECT_TRUE(o.watch);
}

// Recording and watching work with any backend.
TEST(CommandLine, RecordAndWatchNeedNoHeadless) {
  HostOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--record", "r.txt", "--watch"}, &o, &error)) << error;
  // Without a backend option the name stays empty, to be chosen later.
  EXPECT_TRUE(o.backend.name.empty());
  EXPECT_EQ(o.recordPath, "r.txt");
}

TEST(CommandLine, DefaultsAreTheDocumentedOnes) {
  HostOptions o;
  std::string error;
  // An empty command line must succeed and leave every field at its default.
  ASSERT_TRUE(Parse({}, &o, &error));
  EXPECT_EQ(o.module, "prog.dll");
  // -1 frames means that no frame limit is set.
  EXPECT_EQ(o.frames, -1);
  EXPECT_EQ(platform::HeadlessOptionsIn(o.backend).stepMs, 16u);
  EXPECT_EQ(platform::HeadlessOptionsIn(o.backend).desktopDepth, 32);
  // Nine display modes by default, from 640x480x32 first to 1024x768x16 last.
  EXPECT_EQ(platform::HeadlessOptionsIn(o.backend).modes.size(), 9u);
  EXPECT_EQ(platform::HeadlessOptionsIn(o.backend).modes[0], (platform::DisplayMode{640, 480, 32}));
  EXPECT_EQ(platform::HeadlessOptionsIn(o.backend).modes[8], (platform::DisplayMode{1024, 768, 16}));
  EXPECT_TRUE(o.recordPath.empty());
  EXPECT_FALSE(o.watch);
  EXPECT_FALSE(platform::HeadlessOptionsIn(o.backend).noThreads);
}

TEST(CommandLine, RejectsWithAMessageNamingTheProblem) {
  // The cases include "--backend --headless", where the word after --backend is taken as a name
  // even though it looks like an option, and a missing input script, which fails whether the
  // backend was chosen by --headless or by --backend.
  struct Case {
    std::vector<const char*> args;
    const char* message;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--frames"}, "needs a value"},
      {{"--frames", "0"}, "--frames"},
      {{"--frames", "12x"}, "--frames"},
      {{"--headless", "--step-ms", "0"}, "--step-ms"},
      {{"--headless", "--desktop-depth", "8"}, "--desktop-depth"},
      {{"--headless", "--modes", "640x480"}, "bad display mode '640x480'"},
      {{"--headless", "--modes", "640x480x12"}, "bad display mode"},
      {{"--headless", "--fault", "no-thing"}, "unknown fault 'no-thing'"},
      {{"--headless", "--fault", "lost-back@x"}, "bad pass number"},
      {{"--headless", "--input", "/nonexistent/script.txt"}, "cannot open input script"},
      {{"--record"}, "needs a value"},
      {{"--record", ""}, "--record needs a file name"},
      {{"--headless", "--user-dir", ""}, "--user-dir needs a folder"},
      {{"--backend"}, "option --backend needs a value"},
      {{"--backend", "nosuch"}, "unknown backend 'nosuch' (available: "},
      {{"--backend", "--headless"}, "unknown backend '--headless'"},
      {{"--backend", "headless", "--input", "/nonexistent/script.txt"}, "cannot open input script"},
  };
  // Each case must fail, and its error must contain the expected text as a substring, not match it
  // whole.
  for (const Case& c : cases) {
    HostOptions o;
    std::string error;
    EXPECT_FALSE(Parse(c.args, &o, &error)) << c.args[0];
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// --headless is --backend headless; the headless options go to the headless backend, whichever way it is
// chosen, and are refused for any other.
TEST(CommandLine, BackendsAreChosenByNameAndOwnTheirOptions) {
  HostOptions o;
  std::string error;
  // Naming the headless backend twice, once by --backend and once by --headless, is accepted, and
  // the step option given between them still reaches it.
  ASSERT_TRUE(Parse({"--backend", "headless", "--step-ms", "5", "--headless"}, &o, &error)) << error;
  EXPECT_EQ(o.backend.name, "headless");
  EXPECT_EQ(platform::HeadlessOptionsIn(o.backend).stepMs, 5u);

  const std::string names = platform::BackendNames();
  EXPECT_NE(names.find("headless"), std::string::npos) << names;
  // Each other compiled-in backend must refuse a headless option and must refuse to be combined
  // with --headless.
  for (const platform::BackendEntry* entry : platform::BackendTable()) {
    if (std::string(entry->name) == "headless") continue;
    HostOptions other;
    EXPECT_FALSE(Parse({"--backend", entry->name, "--modes", "640x480x32"}, &other, &error));
    EXPECT_EQ(error, "option --modes works only with --headless");
    EXPECT_FALSE(Parse({"--headless", "--backend", entry->name}, &other, &error));
    EXPECT_NE(error.find("choose different backends"), std::string::npos) << error;
  }

  // Without --backend, the first backend whose probe succeeds runs: the headless options are refused unless
  // that is the headless backend (as in a build with no other).
  HostOptions implicit;
  // ChooseBackend on untouched options returns the backend that would run implicitly, so the
  // expectation below depends on which backends this build contains.
  const platform::BackendEntry* first = platform::ChooseBackend(implicit.backend);
  ASSERT_NE(first, nullptr);
  const bool accepted = Parse({"--modes", "640x480x32", "--fault", "no-sound"}, &implicit, &error);
  if (std::string(first->name) == "headless") {
    EXPECT_TRUE(accepted) << error;
  } else {
    EXPECT_FALSE(accepted);
    EXPECT_EQ(error, "option --modes works only with --headless");
  }
  // --help and --version read no files and check no backend.
  HostOptions help;
  // --help succeeds even though the input script named before it does not exist.
  EXPECT_TRUE(Parse({"--input", "/nonexistent/script.txt", "--help"}, &help, &error)) << error;
}

TEST(CommandLine, HelpListsEveryBackendsOptionsUnderItsName) {
  const std::string usage = UsageText();
  EXPECT_NE(usage.find("--backend NAME"), std::string::npos);
  // The headless section must open with its heading, followed directly by the --step-ms line.
  EXPECT_NE(usage.find("headless backend (--headless):\n  --step-ms MS"), std::string::npos) << usage;
  for (const platform::BackendEntry* entry : platform::BackendTable())
    EXPECT_NE(usage.find(std::string("\n") + entry->name + " backend"), std::string::npos) << entry->name;
  // General options such as --watch come before any backend's section.
  EXPECT_LT(usage.find("--watch"), usage.find("--step-ms"));
}

TEST(InputScript, ReadsEveryEventKind) {
  const char* text =
      "# a comment\n"
      "0 key down 65   # trailing comment\n"
      "\n"
      "1 key up 65\n"
      "2 char 97\n"
      "3 mouse move 10 20\n"
      "4 mouse down right 1 2\n"
      "4 mouse up middle 3 4\n"
      "5 activate\n6 deactivate\n7 minimize\n8 restore\n9 close\n";
  platform::InputScript script;
  std::string error;
  ASSERT_TRUE(platform::ParseInputScript(text, &script, &error)) << error;
  // Eleven events: the two mouse button events share pass 4, and the last event, close, has pass
  // 9.
  ASSERT_EQ(script.events.size(), 11u);
  EXPECT_EQ(script.events[0].kind, platform::ScriptEventKind::KeyDown);
  EXPECT_EQ(script.events[0].code, 65);
  EXPECT_EQ(script.events[0].line, 2);
  EXPECT_EQ(script.events[4].kind, platform::ScriptEventKind::MouseDown);
  EXPECT_EQ(script.events[4].button, platform::MouseButton::Right);
  EXPECT_EQ(script.events[5].button, platform::MouseButton::Middle);
  EXPECT_EQ(script.events[5].y, 4);
  EXPECT_EQ(script.events[10].kind, platform::ScriptEventKind::Close);
  EXPECT_EQ(script.events[10].pass, 9u);
}

TEST(InputScript, StepsAreKeptByPass) {
  platform::InputScript script;
  std::string error;
  // Step lines go into the steps map keyed by pass, not into events, and they may appear out of
  // pass order.
  ASSERT_TRUE(platform::ParseInputScript("0 step 17\n2 key down 65\n1 step 1\n2 step 3600000\n", &script, &error))
      << error;
  ASSERT_EQ(script.events.size(), 1u);
  const std::map<uint32_t, uint32_t> steps = {{0, 17}, {1, 1}, {2, 3600000}};
  EXPECT_EQ(script.steps, steps);
}

// Every line a recording writes reads back as the event it came from.
TEST(InputScript, FormattedEventsReadBack) {
  // The text includes values at the edge of each range, such as the largest 32-bit pass and wheel
  // values of -32768 and 32767; the hex escape is split before "cht" because a hex escape would
  // otherwise swallow the 'c', which is a hex digit.
  const char* text =
      "0 key down 65\n1 key up 255\n2 char 0\n3 mouse move 65535 0\n4 mouse down left 1 2\n"
      "4 mouse up right 3 4\n4 mouse down middle 5 6\n5 activate\n6 deactivate\n7 minimize\n8 restore\n"
      "4294967295 close\n"
      "9 wheel 120\n9 wheel -32768 32767\n9 wheel 0 -5\n10 pad connect 0 \xC3\x84"
      "cht Pad 2\n10 pad connect 3\n"
      "11 pad down 1 a\n11 pad up 2 dpright\n12 pad axis 3 leftx -32768\n12 pad axis 0 triggerright 32767\n"
      "13 pad disconnect 2\n";
  platform::InputScript script;
  std::string error;
  ASSERT_TRUE(platform::ParseInputScript(text, &script, &error)) << error;
  std::string written;
  // To match the input byte for byte, the formatter must omit a zero horizontal wheel value and an
  // absent pad name, just as the input does.
  for (const platform::ScriptEvent& ev : script.events) written += platform::FormatScriptEvent(ev) + "\n";
  EXPECT_EQ(written, text);
  // Steps are not events, so their formatting is checked on a hand-built event.
  platform::ScriptEvent step;
  step.pass = 9;
  step.kind = platform::ScriptEventKind::Step;
  step.code = 21;
  EXPECT_EQ(platform::FormatScriptEvent(step), "9 step 21");
}

TEST(InputScript, PadNamesAreCleanedForALine) {
  // Whitespace runs collapse to one space and are trimmed at both ends, while '#' (which starts a
  // comment in a script line) and the control byte each become '_'.
  EXPECT_EQ(platform::ScriptPadName("  Big \t Pad\n#1\x7F "), "Big Pad _1_");
  EXPECT_EQ(platform::ScriptPadName(""), "");
  // Cut at 63 bytes, never inside a character: 31 two-byte characters and one more do not fit.
  std::string accents;
  for (int i = 0; i < 32; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(platform::ScriptPadName(accents), accents.substr(0, 62));
  // Plain ASCII is cut at exactly 63 bytes.
  EXPECT_EQ(platform::ScriptPadName(std::string(70, 'x')), std::string(63, 'x'));
}

TEST(InputScript, MalformedLinesNameTheLine) {
  // The cases probe each event's limits: key codes above 255, coordinates above 65535, steps
  // outside 1 to 3600000 ms, wheel values outside 16 bits, pad slots outside 0 to 3, pad names
  // longer than 63 bytes or holding unprintable bytes, and a second step for the same pass.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"0 key press 65\n", "line 1:"},
      {"\n\nx key down 65\n", "line 3:"},
      {"0 key down 256\n", "virtual-key code"},
      {"0 key down\n", "expected"},
      {"0 char -1\n", "character code"},
      {"0 mouse move 10\n", "expected"},
      {"0 mouse down left 1 70000\n", "coordinate"},
      {"0 mouse down thumb 1 2\n", "mouse button"},
      {"0 close now\n", "expected"},
      {"0 jump\n", "unknown event 'jump'"},
      {"-1 close\n", "pass number"},
      {"5\n", "missing event"},
      {"0 step 0\n", "not a step (1 to 3600000 ms)"},
      {"0 step 3600001\n", "not a step"},
      {"0 step\n", "expected '<pass> step <ms>'"},
      {"0 step 16 17\n", "expected"},
      {"3 step 16\n3 step 16\n", "line 2: pass 3 already has a step"},
      {"0 wheel\n", "expected '<pass> wheel <dy> [<dx>]'"},
      {"0 wheel 1 2 3\n", "expected"},
      {"0 wheel 32768\n", "-32768 to 32767"},
      {"0 wheel 0 -32769\n", "-32768 to 32767"},
      {"0 pad\n", "expected '<pass> pad connect"},
      {"0 pad connect 4\n", "not a pad slot (0 to 3)"},
      {"0 pad connect -1\n", "not a pad slot"},
      {"0 pad connect 0 \x01name\n", "printable"},
      {"0 pad connect 0 0123456789012345678901234567890123456789012345678901234567890123\n", "at most 63"},
      {"0 pad disconnect 0 now\n", "expected"},
      {"0 pad down 0 z\n", "unknown pad button 'z'"},
      {"0 pad up 0\n", "expected"},
      {"0 pad axis 0 leftz 1\n", "unknown pad axis 'leftz'"},
      {"0 pad axis 0 leftx 32768\n", "not an axis value"},
      {"0 pad press 0 a\n", "expected"},
  };
  for (const Case& c : cases) {
    platform::InputScript script;
    std::string error;
    EXPECT_FALSE(platform::ParseInputScript(c.text, &script, &error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
  }
}

}  // namespace
}  // namespace kbz
