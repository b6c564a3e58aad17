// Full disks and read-only folders: a small tmpfs filled up, then mounted read-only (root only; skipped
// otherwise). The module's whole-file writes and FileOpen'd files keep the previous file when a write fails,
// leave no temporary file, return -1 (EOF) and say why in the log; kbz.log that cannot grow costs nothing but
// its lines; a screenshot or capture that cannot be written is said on standard error, and so is a per-user
// folder that cannot be made, in the log.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/log.h"
#include "host/ext.h"
#include "host/module_files.h"
#include "host/services.h"
#include "support/run_host.h"

namespace kbz {
namespace {

namespace fs = std::filesystem;

// A 256 KiB tmpfs mounted on a folder of the test's own, unmounted at the end.
class SmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    mountPoint_ = dir_.File("disk");
    fs::create_directories(mountPoint_);
    if (mount("tmpfs", mountPoint_.c_str(), "tmpfs", 0, "size=256k") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    mounted_ = true;
    // Working in the disk's folder, as a game does in its own: short names, whole lines in the log's ring.
    ASSERT_NE(getcwd(old_, sizeof old_), nullptr);
    ASSERT_EQ(chdir(mountPoint_.c_str()), 0);
    LogAllocate();
  }
  void TearDown() override {
    LogSetToFile(false);
    LogFree();
    if (mounted_) {
      EXPECT_EQ(chdir(old_), 0);
      umount2(mountPoint_.c_str(), MNT_DETACH);
    }
  }

  static std::string File(const std::string& name) { return name; }
  std::string Read(const std::string& name) const {
    std::string text;
    if (FILE* f = std::fopen(File(name).c_str(), "rb")) {
      char buffer[4096];
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
      std::fclose(f);
    }
    return text;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(mountPoint_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Fills the disk to the last block.
  void Fill() {
    FILE* f = std::fopen(File("filler").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
  }
  // Whether the log ring holds the line.
  static bool Logged(const std::string& line) {
    for (int slot = 0; slot < kLogRingLines; ++slot)
      if (line == LogLine(slot)) return true;
    return false;
  }
  // The whole-file write and the FileOpen'd file, each over a previous file, when the data cannot fit.
  void ExpectWritesKeepThePreviousFiles(const char* reason) {
    const KbzExt* ext = ExtTable();
    const std::string big(64 * 1024, 'n');
    EXPECT_EQ(ext->WriteWholeFile(File("save.txt").c_str(), big.data(), static_cast<int32_t>(big.size())), -1);
    EXPECT_EQ(Read("save.txt"), "good save");
    EXPECT_TRUE(
        Logged("WriteWholeFile: '" + File("save.txt") + "' not written (" + reason + "); the previous file is kept"));
    if (FILE* f = FileOpen(File("opened.txt").c_str(), "wb")) {
      std::fwrite(big.data(), 1, big.size(), f);
      EXPECT_EQ(FileClose(f), EOF);
      EXPECT_TRUE(
          Logged("FileClose: '" + File("opened.txt") + "' not written (" + reason + "); the previous file is kept"));
    }
    EXPECT_EQ(Read("opened.txt"), "good opened");
  }

  test::TempDir dir_;
  std::string mountPoint_;
  bool mounted_ = false;
  char old_[4096] = {};
};

TEST_F(SmallDisk, FullDiskKeepsThePreviousFiles) {
  const KbzExt* ext = ExtTable();
  ASSERT_EQ(ext->WriteWholeFile(File("save.txt").c_str(), "good save", 9), 0);
  FILE* f = FileOpen(File("opened.txt").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("good opened", f);
  ASSERT_EQ(FileClose(f), 0);
  Fill();
  ExpectWritesKeepThePreviousFiles("No space left on device");
  // kbz.log on the full disk: lines are lost, nothing else.
  LogSetToFile(true);
  for (int i = 0; i < 2000; ++i) LogPrintf("a line for a full disk %d\n", i);
  LogSetToFile(false);
  EXPECT_TRUE(Logged("a line for a full disk 1999"));
  // No temporary file left beside them.
  const std::vector<std::string> expected = {"filler", "kbz.log", "opened.txt", "save.txt"};
  std::vector<std::string> names = Names();
  if (std::find(names.begin(), names.end(), "kbz.log") == names.end()) names.push_back("kbz.log");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected);
}

TEST_F(SmallDisk, ReadOnlyFolderKeepsThePreviousFiles) {
  const KbzExt* ext = ExtTable();
  ASSERT_EQ(ext->WriteWholeFile(File("save.txt").c_str(), "good save", 9), 0);
  ASSERT_EQ(ext->WriteWholeFile(File("opened.txt").c_str(), "good opened", 11), 0);
  ASSERT_EQ(mount(nullptr, mountPoint_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  EXPECT_EQ(ext->WriteWholeFile(File("save.txt").c_str(), "new", 3), -1);
  EXPECT_EQ(Read("save.txt"), "good save");
  EXPECT_TRUE(Logged("WriteWholeFile: '" + File("save.txt") +
                     "' not written (Read-only file system); the previous "
                     "file is kept"));
  EXPECT_EQ(FileOpen(File("opened.txt").c_str(), "wb"), nullptr);
  EXPECT_EQ(Read("opened.txt"), "good opened");
  LogSetToFile(true);
  LogPrintf("a line for a read-only folder\n");
  LogSetToFile(false);
  EXPECT_EQ(Names(), (std::vector<std::string>{"opened.txt", "save.txt"}));

  // A screenshot and an audio capture into the read-only folder: said on standard error, the run's status
  // unchanged.
  dir_.AddImageDecoder();
  const test::RunResult run =
      test::RunKebzo({"--headless", "--frames", "3", "--module", test::TestModulePath("spine_module"), "--screenshot",
                      mountPoint_ + "/shot.png", "--audio-out", mountPoint_ + "/sound.wav"},
                     dir_.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("kebzo: screenshot: cannot open " + mountPoint_ + "/shot.png for writing"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("kebzo: cannot write the audio capture '" + mountPoint_ + "/sound.wav'"), std::string::npos)
      << run.err;
  EXPECT_EQ(Names(), (std::vector<std::string>{"opened.txt", "save.txt"}));

  // A per-user folder that cannot be made there: GetUserDir returns -1 with a line saying why, the game runs on.
  const test::RunResult user = test::RunKebzo({"--headless", "--frames", "2", "--module",
                                               test::TestModulePath("ext_probe"), "--user-dir", mountPoint_ + "/users"},
                                              dir_.path(), {{"KBZ_X_USER", "Acme/Game"}});
  EXPECT_EQ(user.exitCode, 0) << user.err;
  EXPECT_NE(user.out.find("xprobe: userdir -1 []"), std::string::npos) << user.out;
  EXPECT_NE(user.out.find("GetUserDir: cannot make the per-user folder 'Acme/Game' under '" + mountPoint_ + "/users"),
            std::string::npos)
      << user.out;
  EXPECT_EQ(Names(), (std::vector<std::string>{"opened.txt", "save.txt"}));
}

}  // namespace
}  // namespace kbz
