// Crash reports end to end: a module that faults in each of its entries; the report on standard error and in
// kbz-crash.log (signal, callback, frame, module+offset, backtrace, the latest log lines) and the exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_host.h"

namespace kbz {
namespace {

using test::RunKebzo;
using test::RunResult;
using test::TempDir;
using test::TestModulePath;

constexpr int kExitCrashed = 70;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The text of the line that starts with prefix, without the prefix; empty when none.
std::string After(const std::string& text, const std::string& prefix) {
  size_t at = text.rfind("\n" + prefix);
  if (at == std::string::npos) return {};
  at += 1 + prefix.size();
  return text.substr(at, text.find('\n', at) - at);
}

#if !defined(_WIN32)
std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
    pclose(p);
  }
  return out;
}
#endif

TEST(CrashReport, NullWriteInTheThirdUpdateIsReportedWithModuleOffsetAndTheLog) {
  TempDir dir;
  dir.AddImageDecoder();
  const std::string module = test::NativePath(TestModulePath("crash_module"));
  const RunResult r =
      RunKebzo({"--headless", "--module", module, "--frames", "10"}, dir.path(), {{"KBZ_T_CRASH", "update"}});
  EXPECT_EQ(r.exitCode, kExitCrashed) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "crash test: update 3\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "crash test: update 4")) << r.out;

  const std::string crashFile = test::NativePath(std::filesystem::canonical(dir.path()).string()) + "/kbz-crash.log";
  const std::string log = dir.Read("kbz-crash.log");
  for (const std::string* text : {&r.err, &log}) {
    EXPECT_TRUE(Has(*text, "*** kebzo crashed ***\n")) << *text;
    EXPECT_TRUE(Has(*text, "\nsignal: SIGSEGV (invalid memory access), fault address 0x0\n")) << *text;
    EXPECT_TRUE(Has(*text, "\ncallback: Update, frame 3\n")) << *text;
    EXPECT_TRUE(Has(*text, "\ngame module: " + module + ", loaded at 0x")) << *text;
    EXPECT_TRUE(Has(*text, "\nbacktrace:\n")) << *text;
  }
  EXPECT_TRUE(Has(r.err, "report and latest log lines written to " + crashFile + "; exit status 70\n")) << r.err;

  // module+offset: the offset names the instruction in Update, as the symbol tools read the file.
  const std::string at = After(r.err, "fault at: ");
  ASSERT_EQ(at.rfind(module + "+0x", 0), 0u) << r.err;
  EXPECT_EQ(After(log, "fault at: "), at);
  const std::string offset = at.substr(module.size() + 1);
#if !defined(_WIN32)  // the symbol tools are the build machine's: not reachable from a Windows program
  const std::string function = Capture("addr2line -f -e '" + module + "' " + offset + " 2>/dev/null | head -n 1");
  EXPECT_EQ(function, "Update\n") << offset;
#endif
  // The backtrace starts at the faulting instruction, inside the module.
  const std::string trace = r.err.substr(r.err.find("\nbacktrace:\n") + 12);
  EXPECT_EQ(trace.rfind(module, 0), 0u) << trace;

  // The file ends with the log ring: everything up to the fault.
  const size_t ring = log.find("log, the latest lines:\n");
  ASSERT_NE(ring, std::string::npos) << log;
  EXPECT_TRUE(Has(log.substr(ring), "\nINIT KEBZO (BUILD 0053)\n")) << log;
  EXPECT_TRUE(Has(log.substr(ring), "\ncrash test: update 3\n")) << log;
}

#if !defined(_WIN32)
// Under --watch the system runs a private copy of the module, deleted once loaded: the report's backtrace names
// prog.dll and the offset in it, as its "fault at:" line does, so the symbol tools can read both.
TEST(CrashReport, UnderWatchTheBacktraceNamesTheModuleFileNotItsCopy) {
  TempDir dir;
  dir.AddImageDecoder();
  std::filesystem::copy_file(TestModulePath("crash_module"), dir.File("prog.dll"));
  const std::string module = std::filesystem::canonical(dir.File("prog.dll")).string();
  const std::string tmp = dir.File("tmp");
  std::filesystem::create_directory(tmp);
  const RunResult r =
      RunKebzo({"--headless", "--watch", "--frames", "10"}, dir.path(), {{"KBZ_T_CRASH", "update"}, {"TMPDIR", tmp}});
  ASSERT_EQ(r.exitCode, kExitCrashed) << r.out << r.err;
  const std::string at = After(r.err, "fault at: ");
  ASSERT_EQ(at.rfind(module + "+0x", 0), 0u) << r.err;
  const std::string offset = at.substr(module.size() + 1);
  const std::string log = dir.Read("kbz-crash.log");
  for (const std::string* text : {&r.err, &log}) {
    const std::string trace = text->substr(text->find("\nbacktrace:\n") + 12);
    // The first frame is the faulting instruction, by the same file and offset as the "fault at:" line.
    EXPECT_EQ(trace.rfind(module + "(+" + offset + ") [0x", 0), 0u) << trace;
    EXPECT_FALSE(Has(trace, tmp)) << trace;
  }
  const std::string function = Capture("addr2line -f -e '" + module + "' " + offset + " 2>/dev/null | head -n 1");
  EXPECT_EQ(function, "Update\n") << offset;
}
#endif

TEST(CrashReport, NamesTheEntryTheEventAndTheSignal) {
  // Lines the report must hold; one that ends in "0x" is followed by an address.
  struct Case {
    const char* crash;
    const char* script;
    std::vector<std::string> lines;
    bool faultAddress;
  } cases[] = {
      {"init",
       "",
       {"signal: SIGSEGV (invalid memory access), fault address 0x0", "callback: Init, frame 0",
        "fault at: " + test::NativePath(TestModulePath("crash_module")) + "+0x"},
       true},
      {"event",
       "2 char 113\n",
       {"signal: SIGABRT (abort (a failed check, or abort called))", "callback: OnEvent (EV_CHAR 1: 113 0 0), frame 2",
        "called from the game module at: " + test::NativePath(TestModulePath("crash_module")) + "+0x"},
       false},
      {"event", "1 mouse down right 5 7\n", {"callback: OnEvent (EV_MOUSE_DOWN 3: 5 7 511), frame 1"}, false},
      {"key-event", "2 key down 65\n", {"callback: OnEvent (EV_KEY_DOWN 16: 65 0 0), frame 2"}, false},
      {"shutdown",
       "",
       {"signal: SIGFPE (arithmetic fault), fault address 0x", "callback: Shutdown, frame 4",
        "fault at: " + test::NativePath(TestModulePath("crash_module")) + "+0x"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.crash);
    TempDir dir;
    dir.AddImageDecoder();
    dir.Write("script.txt", c.script);
    const RunResult r =
        RunKebzo({"--headless", "--module", TestModulePath("crash_module"), "--frames", "4", "--input", "script.txt"},
                 dir.path(), {{"KBZ_T_CRASH", c.crash}});
    EXPECT_EQ(r.exitCode, kExitCrashed) << r.out << r.err;
    const std::string log = dir.Read("kbz-crash.log");
    for (const std::string& line : c.lines) {
      const std::string whole = line.ends_with("0x") ? "\n" + line : "\n" + line + "\n";
      EXPECT_TRUE(Has(r.err, whole)) << line << "\n" << r.err;
      EXPECT_TRUE(Has(log, whole)) << line << "\n" << log;
    }
    EXPECT_EQ(Has(r.err, ", fault address "), c.faultAddress) << r.err;
  }
}

TEST(CrashReport, NormalRunsLeaveNoReport) {
  TempDir dir;
  dir.AddImageDecoder();
  const RunResult r = RunKebzo({"--headless", "--module", TestModulePath("crash_module"), "--frames", "4"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_FALSE(dir.Exists("kbz-crash.log"));
  EXPECT_TRUE(r.err.empty()) << r.err;
}

}  // namespace
}  // namespace kbz
