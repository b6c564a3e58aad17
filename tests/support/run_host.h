// Helpers for end-to-end tests: a scratch game folder and running the real kebzo program in it.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kbz::test {

// A fresh folder under the build tree, removed at destruction (kept when KEBZO_KEEP_TEST_DIRS is set).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& content) const;
  std::string Read(const std::string& name) const;
  // A text file the program wrote (kbz.log): its lines end in CR LF on Windows, in LF elsewhere, which is
  // checked; returned with LF line ends.
  std::string ReadText(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Copies the image decoder module into the folder, as a game folder has it.
  void AddImageDecoder() const;

 private:
  std::string path_;
};

struct RunResult {
  int exitCode = -1;                       // the exit status, or 128 + signal number
  std::string out;                         // standard output
  std::string err;                         // standard error
  std::vector<std::string> Lines() const;  // standard output split at line ends
};

// Runs kebzo with the arguments in the folder, with extra environment variables and without the variables
// named in unset.
RunResult RunKebzo(const std::vector<std::string>& args, const std::string& workDir,
                   const std::map<std::string, std::string>& env = {}, const std::vector<std::string>& unset = {});

// The same for another copy of the program.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                     const std::map<std::string, std::string>& env = {});

// Paths in the build tree.
std::string BinDir();
std::string KebzoPath();
std::string TestModulePath(const std::string& name);  // a module built by tests/: <bin>/test_modules/<name>.dll
std::string SourceDir();

// A path as the program names it in its messages: itself on Linux; on Windows the full path with the drive
// and backslashes (what GetFullPathNameW gives; under Wine "/work/x" is "Z:\work\x").
std::string NativePath(const std::string& path);

// Reads a whole file; empty when missing.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

}  // namespace kbz::test
