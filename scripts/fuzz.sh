#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and runs each
# for a given time, starting from the build-made seeds and the corpus kept from earlier runs.
#   scripts/fuzz.sh [-t SECONDS] [-d BUILD_DIR] [TARGET...]
#     -t  seconds per target (default 60)
#     -d  build folder (default build-fuzz)
#     -n  run what is built, without configuring or building
# Findings land in <build>/fuzz-findings/<target>/; the script exits non-zero when any target found one.
# Copy a finding into fuzz/regressions/<target>/ so that its replay test keeps it fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=60
dir=build-fuzz
build=1
while getopts "t:d:nh" opt; do
  case "$opt" in
    t) seconds=$OPTARG ;;
    d) dir=$OPTARG ;;
    n) build=0 ;;
    *) sed -n '2,10p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
jobs=${KEBZO_JOBS:-2}

if [ "$build" = 1 ]; then
  if [ ! -f "$dir/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEBZO_FUZZ=ON \
      -DKEBZO_TESTS=OFF -DKEBZO_BENCH=OFF -DKEBZO_SANITIZE=address,undefined >/dev/null
  else
    cmake -S . -B "$dir" >/dev/null
  fi
  cmake --build "$dir" -j "$jobs" --target fuzz
fi

# Absolute paths: the targets work in a scratch folder of their own.
root=$(pwd)
dir=$(cd "$dir" && pwd)
if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < "$dir/fuzz-bin/targets.txt"
fi

# Per-target input sizes and allocation ceilings: a loader may allocate for what a file can hold, never for
# what a header merely claims. Compressed formats decode to more than their size: Ogg to at most 256 bytes
# of sound per byte of file (16 MiB for the largest input here), images to at most 16384 x 16384 pixels of
# 4 bytes (1 GiB) when the data can expand that far (a GIF of a few kilobytes can).
max_len() { case "$1" in image | ogg) echo 65536 ;; *) echo 8192 ;; esac; }
malloc_limit() { case "$1" in image) echo 1100 ;; ogg) echo 64 ;; *) echo 64 ;; esac; }
rss_limit() { case "$1" in image) echo 4096 ;; *) echo 2048 ;; esac; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
# Suppressions cover faults inside libogg and libvorbis only; each names its upstream report.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$root/fuzz/ubsan.supp}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp}
status=0
passed=0
failed=0
summary=()
for t in "${targets[@]}"; do
  bin="$dir/fuzz-bin/fuzz_$t"
  [ -x "$bin" ] || { echo "fuzz.sh: no target '$t'" >&2; exit 2; }
  corpus="$dir/fuzz-corpus/$t"
  findings="$dir/fuzz-findings/$t"
  mkdir -p "$corpus" "$findings"
  args=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb="$(rss_limit "$t")" -malloc_limit_mb="$(malloc_limit "$t")"
        -max_len="$(max_len "$t")" -print_final_stats=1 -artifact_prefix="$findings/")
  [ -f "fuzz/dicts/$t.dict" ] && args+=(-dict="$root/fuzz/dicts/$t.dict")
  log="$dir/fuzz-findings/$t.log"
  echo "== fuzz_$t for ${seconds}s"
  set +e
  "$bin" "${args[@]}" "$corpus" "$dir/fuzz-seeds/$t" "$root/fuzz/regressions/$t" >"$log" 2>&1
  rc=$?
  set -e
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  found=$(find "$findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
          -o -name 'oom-*' \) | wc -l)
  result=clean
  if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
    result="FINDING (exit $rc, $found inputs in $findings)"
    status=1
    failed=$((failed + 1))
    grep -E 'ERROR|runtime error|check failed|SUMMARY|==[0-9]+==' "$log" | head -n 20 || true
  fi
  [ "$result" = clean ] && passed=$((passed + 1))
  summary+=("$(printf '%-14s %12s execs in %ss  corpus %5s  %s' "$t" "${execs:-?}" "$seconds" \
               "$(find "$corpus" -type f | wc -l)" "$result")")
done
echo
printf '%s\n' "${summary[@]}"
echo "fuzz: $passed passed, $failed failed"
exit $status
