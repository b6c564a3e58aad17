// Scratch folders and running kebzo for end-to-end tests.
#include "support/run_host.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace kbz::test {

namespace fs = std::filesystem;

std::string BinDir() { return KEBZO_TEST_BIN_DIR; }
std::string KebzoPath() { return BinDir() + "/kebzo"; }
std::string TestModulePath(const std::string& name) { return BinDir() + "/test_modules/" + name + ".dll"; }
std::string SourceDir() { return KEBZO_TEST_SOURCE_DIR; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  const fs::path base = fs::path(KEBZO_TEST_BIN_DIR).parent_path() / "test_tmp";
  fs::create_directories(base);
  for (;;) {
    const fs::path candidate = base / ("t" + std::to_string(getpid()) + "_" + std::to_string(counter.fetch_add(1)));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate.string();
      break;
    }
  }
}

TempDir::~TempDir() {
  if (std::getenv("KEBZO_KEEP_TEST_DIRS") != nullptr) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& content) const { WriteFile(File(name), content); }
std::string TempDir::Read(const std::string& name) const { return ReadFile(File(name)); }
bool TempDir::Exists(const std::string& name) const { return fs::exists(File(name)); }

void TempDir::AddImageDecoder() const {
  fs::copy_file(BinDir() + "/image_tool.dll", File("image_tool.dll"), fs::copy_options::overwrite_existing);
}

std::vector<std::string> RunResult::Lines() const {
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

namespace {

std::string Drain(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  return text;
}

}  // namespace

RunResult RunKebzo(const std::vector<std::string>& args, const std::string& workDir,
                   const std::map<std::string, std::string>& env, const std::vector<std::string>& unset) {
  RunResult result;
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return result;
  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    if (env.count(key) == 0 && std::find(unset.begin(), unset.end(), key) == unset.end()) envStrings.push_back(entry);
  }
  for (const auto& [key, value] : env) envStrings.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings = {KebzoPath()};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, 0);
    if (chdir(workDir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  std::string err;
  std::thread errReader([&] { err = Drain(errPipe[0]); });
  result.out = Drain(outPipe[0]);
  errReader.join();
  result.err = err;
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status))
    result.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.exitCode = 128 + WTERMSIG(status);
  return result;
}

}  // namespace kbz::test
