// The log ring: line completion, long messages, wrapping.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "base/log.h"
#include "support/run_host.h"

namespace kbz {
namespace {

class LogRing : public ::testing::Test {
 protected:
  void SetUp() override { LogAllocate(); }
  void TearDown() override { LogFree(); }
};

TEST_F(LogRing, LongMessageBecomesFullLinesAndKeepsTheRest) {
  const std::string text(300, 'q');
  LogPrintf("%s", text.c_str());
  EXPECT_EQ(LogCurrent(), 2);
  EXPECT_EQ(std::string(LogLine(0)), std::string(127, 'q'));
  EXPECT_EQ(std::string(LogLine(1)), std::string(127, 'q'));
  EXPECT_EQ(std::string(LogLine(2)), std::string(46, 'q'));
}

TEST_F(LogRing, EmptyLinesAreCompletedLines) {
  LogAppend("A\n\nB\n");
  EXPECT_EQ(LogCurrent(), 3);
  EXPECT_STREQ(LogLine(0), "A");
  EXPECT_STREQ(LogLine(1), "");
  EXPECT_STREQ(LogLine(2), "B");
  EXPECT_STREQ(LogLine(3), "");
}

TEST_F(LogRing, PiecesJoinIntoOneLine) {
  LogPrintf("> video parms: %dx%dx%d ", 640, 480, 32);
  LogPrintf("windowed");
  EXPECT_EQ(LogCurrent(), 0);
  LogPrintf("\n");
  EXPECT_STREQ(LogLine(0), "> video parms: 640x480x32 windowed");
}

TEST_F(LogRing, WrapsKeepingThe511LatestLines) {
  for (int i = 1; i <= 600; ++i) LogPrintf("line %d\n", i);
  EXPECT_EQ(LogCurrent(), 600 % 512);
  EXPECT_EQ(LogFirst(), (LogCurrent() + 1) % 512);
  EXPECT_STREQ(LogLine(LogFirst()), "line 90");
  EXPECT_STREQ(LogLine((LogCurrent() + 511) % 512), "line 600");
  EXPECT_STREQ(LogLine(LogCurrent()), "");
}

TEST_F(LogRing, MessagesAreCutAt1023Characters) {
  const std::string text(5000, 'z');
  LogPrintf("%s\n", text.c_str());
  // 1023 characters: eight full lines of 127 and 7 more; the line end was cut off with the rest.
  EXPECT_EQ(LogCurrent(), 8);
  EXPECT_EQ(std::string(LogLine(8)), std::string(1023 - 8 * 127, 'z'));
}

TEST_F(LogRing, MixerTextIsNeverAFormat) {
  AudioLogSink("100%s %d %n\n");
  EXPECT_STREQ(LogLine(0), "100%s %d %n");
}

TEST(LogFile, CompletedLinesOnlyAndAppended) {
  test::TempDir dir;
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  dir.Write("kbz.log", "earlier run\n");
  LogAllocate();
  LogSetToFile(true);
  LogPrintf("first\n%s", std::string(130, 'x').c_str());
  LogPrintf("partial");
  LogSetToFile(false);
  LogFree();
  ASSERT_EQ(chdir(old), 0);
  // The log is a text file: its lines end in CR LF on Windows (the earlier run's line is kept as written).
#if defined(_WIN32)
  const std::string end = "\r\n";
#else
  const std::string end = "\n";
#endif
  EXPECT_EQ(dir.Read("kbz.log"), "earlier run\nfirst" + end + std::string(127, 'x') + end);
}

// One run adds at most its limit to the file, ending with a line that says so; the ring and standard output
// still get every line, and the next run starts a new allowance.
TEST(LogFile, EachRunStopsAtItsLimitWithALastLine) {
  test::TempDir dir;
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  LogSetFileLimitForTesting(100);
  LogAllocate();
  LogSetToFile(true);
  for (int i = 0; i < 20; ++i) LogPrintf("line %02d 789\n", i);  // 12 bytes each
  EXPECT_STREQ(LogLine(19), "line 19 789");
  const std::string first = dir.ReadText("kbz.log");
  LogAllocate();  // the next run
  LogPrintf("next run\n");
  LogSetToFile(false);
  LogFree();
  LogSetFileLimitForTesting(0);
  const std::string both = dir.ReadText("kbz.log");
  ASSERT_EQ(chdir(old), 0);
  const std::string last = "kbz.log: this run's lines end here, at the limit of 100 bytes a run\n";
  EXPECT_EQ(first,
            "line 00 789\nline 01 789\nline 02 789\nline 03 789\nline 04 789\nline 05 789\nline 06 789\n"
            "line 07 789\n" +
                last);
  EXPECT_EQ(both, first + "next run\n");
}

TEST(LogWithoutRing, LoggingBeforeTheRingExistsIsHarmless) {
  LogPrintf("no ring yet\n");
  LogAppend("still none\n");
  EXPECT_STREQ(LogLine(0), "");
}

}  // namespace
}  // namespace kbz
