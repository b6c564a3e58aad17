// The main of the benchmarks that have no comparison table of their own: the shared defaults and reporter,
// then each benchmark's fastest repetition with the median beside it.
#include <cstdio>

#include "bench/common/bench_report.h"

int main(int argc, char** argv) {
  if (!kbz::bench::InitBenchmarks(argc, argv)) return 1;
  kbz::bench::Report report;
  benchmark::RunSpecifiedBenchmarks(&report);
  kbz::bench::PrintFigures(report);
  benchmark::Shutdown();
  return 0;
}
