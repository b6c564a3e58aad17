// The extension interface in process: the exact QueryLibrary pair and its table, the per-user folder's
// names, root and creation, and whole-file reads and atomic writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/ext.h"
#include "host/host_context.h"
#include "host/module_files.h"
#include "host/services.h"
#include "platform/backend.h"
#include "platform/user_files.h"
#include "support/run_host.h"

namespace kbz {
namespace {

namespace fs = std::filesystem;

TEST(ExtTable, OnlyTheExactPairAnswers) {
  const auto* ext = static_cast<const KbzExt*>(QueryLibrary("KEBZO", "EXT"));
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(ext->size, sizeof(KbzExt));
  EXPECT_EQ(ext->version, 1u);
  EXPECT_EQ(static_cast<const void*>(ext), static_cast<const void*>(QueryLibrary("KEBZO", "EXT")));
  // Every slot is filled.
  const auto* slots = reinterpret_cast<void (*const*)()>(reinterpret_cast<const char*>(ext) + 8);
  for (size_t i = 0; i < (sizeof(KbzExt) - 8) / sizeof(void*); ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i;
  EXPECT_TRUE(KBZ_EXT_HAS(ext, WriteWholeFile));
  const KbzExt* none = nullptr;
  EXPECT_FALSE(KBZ_EXT_HAS(none, DrawBitmapTinted));
  // A table of an older, shorter version has only the slots its size covers.
  KbzExt shorter = *ext;
  shorter.size = offsetof(KbzExt, GetPad);
  EXPECT_TRUE(KBZ_EXT_HAS(&shorter, GetWheel));
  EXPECT_FALSE(KBZ_EXT_HAS(&shorter, GetPad));

  const char* const misses[][2] = {{"kebzo", "EXT"},          {"KEBZO", "ext"}, {"KEBZO", "EXT2"}, {"KEBZO", "EXT "},
                                   {"KEBZO ", "EXT"},         {"KEBZO", ""},    {"", "EXT"},       {"ZAXO", "EXT"},
                                   {"KEBZO", "GetInterface"}, {nullptr, "EXT"}, {"KEBZO", nullptr}};
  for (const auto& m : misses)
    EXPECT_EQ(QueryLibrary(m[0], m[1]), nullptr) << (m[0] ? m[0] : "null") << " / " << (m[1] ? m[1] : "null");
}

// A host context with a headless backend made current, as GetUserDir needs.
class UserDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::BackendOptions options;
    options.name = "headless";
    std::string error;
    ASSERT_TRUE(platform::FindBackend("headless")->parseOption("--user-dir", dir_.File("root/"), &options, &error))
        << error;
    backend_ = platform::CreateBackend(options, &error);
    ASSERT_NE(backend_, nullptr) << error;
    host_ = std::make_unique<HostContext>();
    host_->backend = backend_.get();
    SetCurrentHost(host_.get());
  }
  void TearDown() override { SetCurrentHost(nullptr); }

  test::TempDir dir_;
  std::unique_ptr<platform::Backend> backend_;
  std::unique_ptr<HostContext> host_;
};

TEST_F(UserDirTest, NamesAreCheckedAndTheFolderIsMade) {
  char buffer[512];
  const std::string sep(1, platform::PathSeparator());
  const std::string expected = dir_.File("root/") + "My Org_1" + sep + "the-game.v2" + sep;
  ASSERT_EQ(GetUserDir("My Org_1", "the-game.v2", buffer, sizeof buffer), static_cast<int32_t>(expected.size()));
  EXPECT_EQ(std::string(buffer), expected);
  EXPECT_TRUE(fs::is_directory(expected));
  // Again: the folder is there already; the same answer.
  EXPECT_EQ(GetUserDir("My Org_1", "the-game.v2", buffer, sizeof buffer), static_cast<int32_t>(expected.size()));
  // Exactly enough room for the path and its terminating zero, and one byte less.
  EXPECT_EQ(GetUserDir("My Org_1", "the-game.v2", buffer, static_cast<int32_t>(expected.size() + 1)),
            static_cast<int32_t>(expected.size()));
  EXPECT_EQ(GetUserDir("My Org_1", "the-game.v2", buffer, static_cast<int32_t>(expected.size())), -1);
  EXPECT_EQ(GetUserDir("My Org_1", "the-game.v2", nullptr, 100), -1);

  const char* const bad[] = {"", ".", "..", "a/b", "a\\b", "a:b", "caf\xC3\xA9", "tab\there", "*", "a\nb"};
  for (const char* name : bad) {
    EXPECT_EQ(GetUserDir(name, "app", buffer, sizeof buffer), -1) << name;
    EXPECT_EQ(GetUserDir("org", name, buffer, sizeof buffer), -1) << name;
  }
  EXPECT_EQ(GetUserDir(nullptr, "app", buffer, sizeof buffer), -1);
  EXPECT_EQ(GetUserDir("org", nullptr, buffer, sizeof buffer), -1);
  EXPECT_FALSE(fs::exists(dir_.File("root/org")));
#ifdef _WIN32
  // Windows drops a name's trailing dots, so a name of dots only cannot be made there.
  EXPECT_EQ(GetUserDir("...", "a.b", buffer, sizeof buffer), -1);
#else
  // Dots inside a name are fine; only "." and ".." alone are refused.
  EXPECT_GT(GetUserDir("...", "a.b", buffer, sizeof buffer), 0);
  EXPECT_TRUE(fs::is_directory(dir_.File("root/.../a.b")));
#endif
}

TEST_F(UserDirTest, AFileInTheWayIsAFailure) {
  fs::create_directories(dir_.File("root"));
  dir_.Write("root/Org", "not a folder");
  char buffer[512];
  EXPECT_EQ(GetUserDir("Org", "App", buffer, sizeof buffer), -1);
}

#ifndef _WIN32
// Windows: the roaming application-data folder, checked by the Windows backend's tests.
TEST(UserDataRoot, FollowsXdgDataHomeElseHome) {
  const char* savedXdg = std::getenv("XDG_DATA_HOME");
  const char* savedHome = std::getenv("HOME");
  const std::string xdg = savedXdg ? savedXdg : "", home = savedHome ? savedHome : "";
  setenv("HOME", "/home/someone", 1);
  setenv("XDG_DATA_HOME", "/data/here", 1);
  EXPECT_EQ(platform::SystemUserDataRoot(), "/data/here/");
  setenv("XDG_DATA_HOME", "/data/there/", 1);
  EXPECT_EQ(platform::SystemUserDataRoot(), "/data/there/");
  setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored, as the convention says
  EXPECT_EQ(platform::SystemUserDataRoot(), "/home/someone/.local/share/");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(platform::SystemUserDataRoot(), "/home/someone/.local/share/");
  unsetenv("HOME");
  EXPECT_EQ(platform::SystemUserDataRoot(), "");
  if (savedXdg) setenv("XDG_DATA_HOME", xdg.c_str(), 1);
  if (savedHome) setenv("HOME", home.c_str(), 1);
}
#endif

// The names in a folder.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(WholeFiles, ReadChecksSizesAndKinds) {
  test::TempDir dir;
  dir.Write("five", "12345");
  const std::string five = dir.File("five");
  char buffer[8] = {};
  EXPECT_EQ(platform::ReadWholeFile(five.c_str(), nullptr, 0), 5);
  EXPECT_EQ(platform::ReadWholeFile(five.c_str(), buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "12345");
  EXPECT_EQ(platform::ReadWholeFile(five.c_str(), buffer, 4), -1);  // too small: nothing read
  EXPECT_EQ(platform::ReadWholeFile(five.c_str(), nullptr, 5), -1);
  EXPECT_EQ(platform::ReadWholeFile(five.c_str(), buffer, -1), -1);
  EXPECT_EQ(platform::ReadWholeFile(dir.File("missing").c_str(), buffer, 8), -1);
  EXPECT_EQ(platform::ReadWholeFile(dir.path().c_str(), buffer, 8), -1);  // a folder
  EXPECT_EQ(platform::ReadWholeFile("", buffer, 8), -1);
  EXPECT_EQ(platform::ReadWholeFile(nullptr, buffer, 8), -1);
  dir.Write("empty", "");
  EXPECT_EQ(platform::ReadWholeFile(dir.File("empty").c_str(), buffer, 0), 0);
  EXPECT_EQ(platform::ReadWholeFile(dir.File("empty").c_str(), buffer, 8), 0);
#ifndef _WIN32
  // A pipe is no file: refused at once rather than waited on.
  ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
  EXPECT_EQ(platform::ReadWholeFile(dir.File("pipe").c_str(), buffer, 8), -1);
#endif
}

TEST(WholeFiles, WritesReplaceAtomicallyAndLeaveNoTemporaryFile) {
  test::TempDir dir;
  const std::string path = dir.File("save.dat");
  ASSERT_EQ(platform::WriteWholeFile(path.c_str(), "first", 5), 0);
  EXPECT_EQ(dir.Read("save.dat"), "first");
  ASSERT_EQ(platform::WriteWholeFile(path.c_str(), "second!", 7), 0);
  EXPECT_EQ(dir.Read("save.dat"), "second!");
  ASSERT_EQ(platform::WriteWholeFile(path.c_str(), nullptr, 0), 0);
  EXPECT_EQ(dir.Read("save.dat"), "");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"save.dat"});
#ifndef _WIN32
  // The permissions an ordinary new file gets, not a private temporary file's.
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
#endif

  EXPECT_EQ(platform::WriteWholeFile(path.c_str(), nullptr, 3), -1);
  EXPECT_EQ(platform::WriteWholeFile(path.c_str(), "x", -1), -1);
  EXPECT_EQ(platform::WriteWholeFile("", "x", 1), -1);
  EXPECT_EQ(platform::WriteWholeFile(nullptr, "x", 1), -1);
  EXPECT_EQ(platform::WriteWholeFile(dir.File("no/such/folder/f").c_str(), "x", 1), -1);
}

TEST(WholeFiles, AFailedWriteKeepsTheOldContent) {
  test::TempDir dir;
  // The target is a folder (with something in it): the rename fails, the folder stays as it was.
  fs::create_directories(dir.File("folder"));
  dir.Write("folder/inside", "kept");
  EXPECT_EQ(platform::WriteWholeFile(dir.File("folder").c_str(), "data", 4), -1);
  EXPECT_EQ(dir.Read("folder/inside"), "kept");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"folder"});

#ifndef _WIN32
  // The disk fills up half way through the new content (a file size limit in a child process).
  dir.Write("save.dat", "old content");
  const std::string path = dir.File("save.dat");
  const std::string big(64 * 1024, 'n');
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(platform::WriteWholeFile(path.c_str(), big.data(), static_cast<int32_t>(big.size())) == -1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail";
  EXPECT_EQ(dir.Read("save.dat"), "old content");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"folder", "save.dat"}));

  // A folder that cannot be written (not for the superuser, who may write anywhere).
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    EXPECT_EQ(platform::WriteWholeFile(path.c_str(), "new", 3), -1);
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(dir.Read("save.dat"), "old content");
  }
#endif
}

}  // namespace
}  // namespace kbz
