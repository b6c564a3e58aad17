// The benchmarks' shared reporter, default flags and ratio table.
#include "bench_report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kbz::bench {

bool InitBenchmarks(int argc, char** argv, int repetitions) {
  // Static, so that the char pointers into it passed to benchmark::Initialize stay valid after
  // this function returns.
  static std::vector<std::string> extra;
  std::vector<char*> args(argv, argv + argc);
  // Matches by prefix, so a flag name such as "--benchmark_repetitions" is found in
  // "--benchmark_repetitions=3" too.
  const auto given = [&](const char* flag) {
    for (int i = 1; i < argc; ++i) {
      if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
    }
    return false;
  };
#ifdef _WIN32
  // Google Benchmark 1.7.1 built with mingw-w64 crashes shuffling the repetitions: in order there.
  const char* interleave = "--benchmark_enable_random_interleaving=false";
#else
  const char* interleave = "--benchmark_enable_random_interleaving=true";
#endif
  const std::string defaults[] = {"--benchmark_repetitions=" + std::to_string(repetitions), "--benchmark_min_time=0.05",
                                  interleave};
  for (const std::string& flag : defaults) {
    // A default is added only when the user did not give the same flag, so command-line values
    // always win.
    if (!given(flag.substr(0, flag.find('=')).c_str())) extra.push_back(flag);
  }
  for (std::string& flag : extra) args.push_back(flag.data());
  // The count leaves out the terminating null pointer, keeping the argv convention that argv[argc]
  // is null.
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  // False when arguments remain that the library did not recognize; the caller then exits with 1.
  return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

// Keeps the fastest repetition and the median of each benchmark for the tables, and forwards to
// the console only single runs and the median and cv aggregates.
void Report::ReportRuns(const std::vector<Run>& runs) {
  std::vector<Run> shown;
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    // CPU time, unless the benchmark times itself (manual time) or asks for wall time.
    const double time = run.run_name.time_type.empty() ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
    // Converts to nanoseconds: 2.5 in microseconds gives 2.5 / 1e6 * 1e9 = 2500.
    const double ns = time / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
    const std::string name = run.run_name.str();
    // Records each name at its first appearance so that PrintFigures lists benchmarks in run
    // order.
    if (fastest.count(name) == 0 && median.count(name) == 0) order.push_back(name);
    if (run.run_type == Run::RT_Iteration) {
      const auto known = fastest.find(name);
      if (known == fastest.end() || ns < known->second) fastest[name] = ns;
      // With a single repetition no aggregates arrive, so that run's own time serves as the
      // median.
      if (run.repetitions <= 1) {
        median[name] = ns;
        shown.push_back(run);
      }
    } else {
      if (run.aggregate_name == "median") median[name] = ns;
      if (run.aggregate_name == "median" || run.aggregate_name == "cv") shown.push_back(run);
    }
  }
  if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
}

const char* Verdict(double ratio, double minimum) {
  // A non-positive minimum means there is no target, and the column is left empty.
  if (minimum <= 0) return "";
  return ratio >= minimum ? "met" : "MISSED";
}

void PrintComparisons(const Report& report, const std::vector<Comparison>& comparisons, const char* levelInUse) {
  // Each column starts at the width of its header and grows to the longest name.
  size_t oursWidth = 4;
  size_t anchorWidth = 6;
  for (const Comparison& c : comparisons) {
    oursWidth = std::max(oursWidth, c.ours.size());
    anchorWidth = std::max(anchorWidth, c.anchor.size());
  }
  const int ow = static_cast<int>(oursWidth);
  const int aw = static_cast<int>(anchorWidth);
  std::printf("\n%-*s %-*s %10s %10s %7s %7s  %s\n", ow, "ours", aw, "anchor", "ours us", "anchor us", "ratio",
              "median", "target");
  for (const Comparison& c : comparisons) {
    const auto ours = report.fastest.find(c.ours);
    const auto anchor = report.fastest.find(c.anchor);
    // Pairs that have no recorded run, because they were filtered out or failed, are left out of
    // the table.
    if (ours == report.fastest.end() || anchor == report.fastest.end()) continue;
    // For example, anchor 400 us and ours 100 us gives 4.00x.
    const double ratio = anchor->second / ours->second;  // above 1: ours is faster
    const double medianRatio = report.median.at(c.anchor) / report.median.at(c.ours);
    std::printf("%-*s %-*s %10.1f %10.1f %6.2fx %6.2fx  %s %s\n", ow, c.ours.c_str(), aw, c.anchor.c_str(),
                ours->second / 1000.0, anchor->second / 1000.0, ratio, medianRatio, c.goal.c_str(),
                Verdict(ratio, c.minimum));
  }
  std::printf(
      "ratio = anchor time / our time (above 1: ours is faster), from the fastest repetition of each (CPU time); "
      "median = the same from the medians. Level in use: %s\n",
      levelInUse);
}

void PrintFigures(const Report& report) {
  size_t width = 9;
  for (const std::string& name : report.order) width = std::max(width, name.size());
  const int w = static_cast<int>(width);
  std::printf("\n%-*s %14s %14s\n", w, "benchmark", "fastest us", "median us");
  for (const std::string& name : report.order) {
    const auto fastest = report.fastest.find(name);
    const auto median = report.median.find(name);
    if (fastest == report.fastest.end() || median == report.median.end()) continue;
    // Stored in nanoseconds and printed in microseconds.
    std::printf("%-*s %14.3f %14.3f\n", w, name.c_str(), fastest->second / 1000.0, median->second / 1000.0);
  }
  std::printf("CPU time per iteration (wall time where a benchmark measures it itself), fastest repetition first\n");
}

// Takes its argument by value, so sorting leaves the caller's order untouched; an empty input
// returns a default-constructed Rounds.
Rounds Summarise(std::vector<double> values) {
  Rounds r;
  if (values.empty()) return r;
  std::sort(values.begin(), values.end());
  r.fastest = values.front();
  // The upper middle for an even count: with 4 values, index 2.
  r.median = values[values.size() / 2];
  return r;
}

}  // namespace kbz::bench
