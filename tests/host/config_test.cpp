// Reading "kebzo.ini".
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "host/config.h"
#include "host/log.h"
#include "support/run_host.h"

namespace kbz {
namespace {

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
    int32_t value = 0;
    EXPECT_EQ(ParseConfigLine(c.line, "enable_console", &value), c.parsed) << c.line;
    EXPECT_EQ(value, c.value) << c.line;
  }
}

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    oldDir_ = buffer;
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(oldDir_.c_str()), 0);
    LogSetToFile(false);
  }
  void Read(const std::string& text) {
    dir_.Write("kebzo.ini", text);
    ReadConfig();
  }
  test::TempDir dir_;
  std::string oldDir_;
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
    Read(c.text);
    EXPECT_EQ(g_consoleEnabled, c.console) << c.text;
    EXPECT_EQ(g_logToFile, c.logToFile) << c.text;
  }
}

TEST_F(ConfigFile, LongLinesArriveInPieces) {
  // 600 characters of padding and then a key: the key starts a piece of its own after 510 characters.
  Read(std::string(510, '#') + "enable_console 1\n");
  EXPECT_EQ(g_consoleEnabled, 1);
}

TEST_F(ConfigFile, MissingFileLeavesBothOff) {
  Read("enable_console 1\n");
  std::remove(dir_.File("kebzo.ini").c_str());
  ReadConfig();
  EXPECT_EQ(g_consoleEnabled, 0);
  EXPECT_EQ(g_logToFile, 0);
}

}  // namespace
}  // namespace kbz
