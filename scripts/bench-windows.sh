#!/usr/bin/env bash
# The presentation and mixing benchmarks of a Windows build under Wine next to the same benchmarks of a Linux
# build, run one after the other on the same machine with the same flags:
#   scripts/bench-windows.sh <linux build> <windows build> <output folder>
# Writes <output folder>/{linux,wine}-{video,mix}.txt. Random interleaving is off on both: Google Benchmark
# 1.7.1's shuffle of the repetitions crashes when built with mingw-w64.
set -euo pipefail
linux=$(cd "${1:?usage: bench-windows.sh <linux build> <windows build> <output folder>}" && pwd)
win=$(cd "${2:?}" && pwd)
out=${3:?}
mkdir -p "$out"
out=$(cd "$out" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
prefix="$win/wineprefix"

video=(--benchmark_filter='Frame(32|24|16)/ours|Frame32/memcpy|Prepare1024' --benchmark_repetitions=5
       --benchmark_min_time=0.2 --benchmark_enable_random_interleaving=false --benchmark_color=false)
mix=(--benchmark_filter='BM_DeviceMix' --benchmark_repetitions=5 --benchmark_min_time=0.5
     --benchmark_report_aggregates_only=true --benchmark_color=false)
# Output goes to files, never a pipe: Wine's server would hold a pipe open after the program ends.
(cd "$linux/bin" && ./bench_video "${video[@]}") > "$out/linux-video.txt" 2>&1
(cd "$win/bin" && "$root/scripts/wine-run.sh" --prefix "$prefix" ./bench_video.exe "${video[@]}") > "$out/wine-video.txt" 2>&1
(cd "$linux/bin" && ./bench_audio_mix "${mix[@]}") > "$out/linux-mix.txt" 2>&1
(cd "$win/bin" && "$root/scripts/wine-run.sh" --prefix "$prefix" ./bench_audio_mix.exe "${mix[@]}") > "$out/wine-mix.txt" 2>&1
WINEPREFIX="$prefix" "$(command -v wineserver || echo /usr/lib/wine/wineserver)" -k || true
echo "bench-windows.sh: figures in $out"
