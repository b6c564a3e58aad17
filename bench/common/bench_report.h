// The benchmarks' one reporter and one verdict rule: every benchmark runs in short repetitions, interleaved at
// random with its anchors so that both see the same machine load; the figure of each is its fastest
// repetition (the one least disturbed on a shared machine), with the median printed beside it.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace kbz::bench {

// Google Benchmark's own start-up, with the defaults above for whatever the command line does not set:
// `repetitions` repetitions of at least 0.05 s each, in random interleaved order. False: bad arguments.
bool InitBenchmarks(int argc, char** argv, int repetitions = 11);

// Keeps, per benchmark, the fastest repetition and the median (CPU time per iteration, in nanoseconds) and
// prints the medians and spreads as it goes.
class Report : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> fastest;
  std::map<std::string, double> median;
  std::vector<std::string> order;  // the names, as first reported
  void ReportRuns(const std::vector<Run>& runs) override;
};

// One line of the ratio table: our benchmark against an anchor's, with the target the ratio must reach.
struct Comparison {
  std::string ours, anchor, goal;
  double minimum = 0;  // anchor time / our time must reach this (0: reported only)
};

// The ratio table of the comparisons both of whose benchmarks ran, then a line saying how to read it.
void PrintComparisons(const Report& report, const std::vector<Comparison>& comparisons, const char* levelInUse);

// Every benchmark's fastest repetition and median, in microseconds, in the order they were first reported.
void PrintFigures(const Report& report);

// The same rule for figures measured in rounds outside Google Benchmark (the mixer's comparison).
struct Rounds {
  double fastest = 0;
  double median = 0;
};
Rounds Summarise(std::vector<double> values);

// "met", "MISSED" or "" (no target) for a ratio.
const char* Verdict(double ratio, double minimum);

}  // namespace kbz::bench
