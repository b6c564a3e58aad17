// The demo game's start-up with all its data: the whole headless run of one frame (start, Init loading its
// pictures, animation, fonts, sounds and music segments, one frame, shutdown), measured from outside.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

namespace {

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// One run of the demo for `frames` frames; false when it did not exit with 0.
bool RunDemo(const char* frames) {
  const std::string build = KEBZO_BENCH_BUILD_DIR;
  const std::string program = build + "/bin/kebzo";
  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    dup2(devNull, 2);
    if (chdir((build + "/games/demo").c_str()) != 0) _exit(126);
    execl(program.c_str(), "kebzo", "--headless", "--frames", frames, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void DemoStartFrameAndShutdown(benchmark::State& state) {
  for (auto _ : state) {
    const double start = Now();
    if (!RunDemo("1")) {
      state.SkipWithError("the demo did not run: build the demo target first");
      return;
    }
    state.SetIterationTime(Now() - start);
  }
}
BENCHMARK(DemoStartFrameAndShutdown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

}  // namespace
