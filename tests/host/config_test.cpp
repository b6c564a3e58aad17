// Reading "kebzo.ini".
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base/log.h"
#include "host/config.h"
#include "host/host_context.h"
#include "support/run_host.h"

namespace kbz {
namespace {

// ParseConfigLine needs the key at column zero, then optional blanks and a number.
// "enable_console-3" gives -3 with no separator. An overlong number clamps to INT32_MAX. Digits
// stop at the first non-digit, so "12abc" gives 12. A miss must leave value at 0.
TEST(ConfigLine, MatchesOnlyAKeyAtTheStartFollowedByANumber) {
  struct Case {
    const char* line;
    bool parsed;
    int32_t value;
  } cases[] = {
      {"enable_console 1\n", true, 1},    {"enable_console\t 7", true, 7},
      {"enable_console-3", true, -3},     {"enable_console 99999999999999", true, INT32_MAX},
      {"enable_console 12abc", true, 12}, {"  enable_console 1", false, 0},
      {"enable_console = 1", false, 0},   {"enable_console", false, 0},
      {"# enable_console 1", false, 0},   {"enable_consol 1", false, 0},
  };
  for (const Case& c : cases) {
    // Reset for each case, so a miss shows 0 rather than the previous case's number.
    int32_t value = 0;
    EXPECT_EQ(ParseConfigLine(c.line, "enable_console", &value), c.parsed) << c.line;
    EXPECT_EQ(value, c.value) << c.line;
  }
}

// ReadConfig takes no path: it reads kebzo.ini from the working directory into the current host's
// config. So SetUp must enter the temporary folder and make context_ current before any Read.
class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    oldDir_ = buffer;
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    SetCurrentHost(&context_);
  }
  // Undoes SetUp in reverse order and switches file logging off, whatever a log_to_file case set.
  void TearDown() override {
    SetCurrentHost(nullptr);
    ASSERT_EQ(chdir(oldDir_.c_str()), 0);
    LogSetToFile(false);
  }
  void Read(const std::string& text) {
    dir_.Write("kebzo.ini", text);
    ReadConfig();
  }
  test::TempDir dir_;
  std::string oldDir_;
  HostContext context_;
  // Declared after context_, so the reference binds to an already constructed member.
  const HostConfig& config_ = context_.config;
};

TEST_F(ConfigFile, Cases) {
  struct Case {
    const char* text;
    int32_t console;
    int32_t logToFile;
  } cases[] = {
      {"enable_console 1\nlog_to_file 0\n", 1, 0},
      {"  enable_console 1\n", 0, 0},
      {"enable_console 1 log_to_file 1\n", 1, 0},
      {"log_to_file 1\nlog_to_file 0\nlog_to_file 5\n", 0, 5},
      {"enable_console 1\nenable_console x\n", 1, 0},
      {"; comment\n[section]\nlog_to_file=1\n", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    // Each ReadConfig starts from defaults. The second case expects console 0 right after the
    // first set it to 1.
    Read(c.text);
    EXPECT_EQ(config_.consoleEnabled, c.console) << c.text;
    // The fourth case shows the last readable line wins (1, 0, 5 gives 5). The fifth shows an
    // unreadable value keeps the earlier 1.
    EXPECT_EQ(config_.logToFile, c.logToFile) << c.text;
  }
}

TEST_F(ConfigFile, LongLinesArriveInPieces) {
  // 600 characters of padding and then a key: the key starts a piece of its own after 510 characters.
  Read(std::string(510, '#') + "enable_console 1\n");
  EXPECT_EQ(config_.consoleEnabled, 1);
}

// The word must match exactly and case-sensitively at column zero, with an optional separator
// ("scaleinteger" parses). It must end at whitespace or the line's end, so "aspects" fails. A miss
// leaves Stretch.
TEST(ConfigLine, ScaleTakesOneOfThreeWordsAtTheStart) {
  struct Case {
    const char* line;
    bool parsed;
    ScaleMode mode;
  } cases[] = {
      {"scale stretch\n", true, ScaleMode::Stretch},
      {"scale aspect", true, ScaleMode::Aspect},
      {"scale\tinteger\r\n", true, ScaleMode::Integer},
      {"scale aspect # comment", true, ScaleMode::Aspect},
      {"scaleinteger", true, ScaleMode::Integer},
      {"scale aspects", false, ScaleMode::Stretch},
      {"scale Aspect", false, ScaleMode::Stretch},
      {" scale aspect", false, ScaleMode::Stretch},
      {"scale = aspect", false, ScaleMode::Stretch},
      {"scale 1", false, ScaleMode::Stretch},
      {"scale", false, ScaleMode::Stretch},
      {"# scale aspect", false, ScaleMode::Stretch},
  };
  for (const Case& c : cases) {
    ScaleMode mode = ScaleMode::Stretch;
    EXPECT_EQ(ParseScaleLine(c.line, &mode), c.parsed) << c.line;
    EXPECT_EQ(mode, c.mode) << c.line;
  }
}

// The display keys join the two switches without changing how those read: first match per line, the last
// readable line wins, defaults when absent.
TEST_F(ConfigFile, DisplayKeys) {
  struct Case {
    const char* text;
    int32_t console;
    int32_t desktop;
    ScaleMode scale;
  } cases[] = {
      {"", 0, 0, ScaleMode::Stretch},
      {"fullscreen_desktop 1\nscale aspect\n", 0, 1, ScaleMode::Aspect},
      {"scale integer\nscale stretch\nscale bogus\n", 0, 0, ScaleMode::Stretch},
      {"fullscreen_desktop 1\nfullscreen_desktop x\n", 0, 1, ScaleMode::Stretch},
      {"  fullscreen_desktop 1\n scale aspect\nfullscreen_desktop=1\n", 0, 0, ScaleMode::Stretch},
      // A line naming an older key is read for that key only.
      {"enable_console 1 scale aspect\n", 1, 0, ScaleMode::Stretch},
      {"enable_console 1\nscale integer\nfullscreen_desktop 0\n", 1, 0, ScaleMode::Integer},
  };
  // Cases run in order on one context, so every expectation also checks the reset between reads.
  for (const Case& c : cases) {
    Read(c.text);
    EXPECT_EQ(config_.consoleEnabled, c.console) << c.text;
    EXPECT_EQ(config_.fullscreenDesktop, c.desktop) << c.text;
    EXPECT_EQ(config_.scaleMode, c.scale) << c.text;
  }
}

TEST_F(ConfigFile, MissingFileLeavesBothOff) {
  // Setting every key first shows the re-read below resets them all, rather than leaving untouched
  // defaults.
  Read("enable_console 1\nfullscreen_desktop 1\nscale integer\n");
  std::remove(dir_.File("kebzo.ini").c_str());
  ReadConfig();
  EXPECT_EQ(config_.consoleEnabled, 0);
  EXPECT_EQ(config_.logToFile, 0);
  EXPECT_EQ(config_.fullscreenDesktop, 0);
  EXPECT_EQ(config_.scaleMode, ScaleMode::Stretch);
}

}  // namespace
}  // namespace kbz
