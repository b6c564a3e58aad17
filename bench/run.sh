#!/usr/bin/env bash
# Runs every benchmark binary of a build: bench/run.sh <build-dir> [name-filter]
set -euo pipefail
dir=${1:-build-release}
filter=${2:-}
status=0
for b in "$dir"/bin/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  [[ "$name" == *.dll ]] && continue  # the module the start-up benchmarks load, not a benchmark
  [ -n "$filter" ] && [[ "$name" != *"$filter"* ]] && continue
  echo "=== $name"
  # Some benchmarks start the host or a module and need to run from the bin folder.
  (cd "$dir/bin" && "./$name" --benchmark_counters_tabular=true) || status=1
done
exit $status
