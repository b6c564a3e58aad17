// Headless start-up to the first Update, and the cost of one main-loop pass, measured on the real program.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Reads CLOCK_MONOTONIC, the same clock the benchmark module prints from, so the parent's start
// time and the times the child reports can be subtracted across the two processes.
double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Runs kebzo headless with the benchmark module; returns the two times the module reported.
bool RunOnce(long frames, double* first, double* last) {
  // The pipe carries the child's stderr, where the module writes its first-update and last-update
  // lines.
  int errPipe[2];
  if (pipe(errPipe) != 0) return false;
  const std::string limit = std::to_string(frames);
  const pid_t pid = fork();
  if (pid == 0) {
    // In the child, stderr goes to the pipe and stdout to /dev/null. KBZ_BENCH_FRAMES tells the
    // module how many Updates to run before it asks to quit. Both paths are relative, so the
    // working directory must hold kebzo and bench_module.dll.
    dup2(errPipe[1], 2);
    close(errPipe[0]);
    close(errPipe[1]);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    setenv("KBZ_BENCH_FRAMES", limit.c_str(), 1);
    execl("./kebzo", "kebzo", "--headless", "--module", "./bench_module.dll", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent closes its copy of the write end so that read sees end of file once the child is
  // gone. It reads everything, then reaps the child. Success depends only on both lines parsing,
  // in that order, at the start of the output.
  close(errPipe[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(errPipe[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return std::sscanf(text.c_str(), "first-update %lf\nlast-update %lf", first, last) == 2;
}

void StartToFirstUpdate(benchmark::State& state) {
  for (auto _ : state) {
    const double start = Now();
    double first = 0, last = 0;
    if (!RunOnce(1, &first, &last)) {
      state.SkipWithError("kebzo did not run (run from the bin folder of a build)");
      return;
    }
    // Spans fork, exec, engine start and module Init up to the first Update; shutdown is excluded.
    state.SetIterationTime(first - start);
  }
}
BENCHMARK(StartToFirstUpdate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);

void EmptyMainLoopPass(benchmark::State& state) {
  constexpr long kFrames = 200000;
  for (auto _ : state) {
    double first = 0, last = 0;
    if (!RunOnce(kFrames, &first, &last)) {
      state.SkipWithError("kebzo did not run (run from the bin folder of a build)");
      return;
    }
    // The first and last Updates are kFrames - 1 passes apart. For example, 0.4 s between them
    // gives 0.4 / 199999, about 2 µs per pass.
    state.SetIterationTime((last - first) / static_cast<double>(kFrames - 1));
  }
}
BENCHMARK(EmptyMainLoopPass)->UseManualTime()->Unit(benchmark::kNanosecond)->Iterations(1)->Repetitions(7);

}  // namespace
