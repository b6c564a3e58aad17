#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and runs them.
#   scripts/fuzz.sh [-t SECONDS] [-d BUILD_DIR] [-n] [TARGET...]      explore: each target for a given time
#   scripts/fuzz.sh -c [-s SEED] [-d BUILD_DIR] [-n] [TARGET...]      CI: replay, then a fixed seed and run count
#     -t  seconds per target (default 60), starting from the seeds, the committed findings and the corpus kept
#         from earlier runs in <build>/fuzz-corpus/; the result depends on the machine and on chance
#     -c  deterministic: replay every seed and committed finding, then run each target for a fixed number of
#         inputs from a fixed seed in a fresh corpus; the same commit gives the same result on every run
#     -s  the seed of -c (default 1)
#     -d  build folder (default build-fuzz)
#     -n  run what is built, without configuring or building
# Findings land in <build>/fuzz-findings/<target>/ (with -c: <build>/fuzz-ci/findings/<target>/); the script
# exits non-zero when any target found one. Copy a finding into fuzz/regressions/<target>/ once it is fixed,
# so that its replay keeps it fixed. The targets run KEBZO_JOBS (default 2) at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=60
ci=0
seed=1
dir=build-fuzz
build=1
while getopts "t:cs:d:nh" opt; do
  case "$opt" in
    t) seconds=$OPTARG ;;
    c) ci=1 ;;
    s) seed=$OPTARG ;;
    d) dir=$OPTARG ;;
    n) build=0 ;;
    *) sed -n '2,14p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
jobs=${KEBZO_JOBS:-2}
# KEBZO_OFFLINE=1 (set by .ci/run): configure and build with no network, as ./kebzo.sh does.
offline=()
if [ "${KEBZO_OFFLINE:-0}" = 1 ]; then
  offline=(unshare -n)
fi

if [ "$build" = 1 ]; then
  if [ ! -f "$dir/build.ninja" ]; then
    # A new build compiles the tree through a link whose path has the same length for every clone: the
    # sanitizers keep each source file's path in the binary, where its length moves the addresses of data
    # that the fuzzer may compare, so a clone elsewhere would fuzz differently from the same seed.
    link=/tmp/kbz-fuzz-src-$(printf '%s' "$(pwd)" | sha1sum | cut -c1-12)
    ln -sfn "$(pwd)" "$link"
    case "$dir" in /*) at=$dir ;; *) at=$link/$dir ;; esac
    CC=clang CXX=clang++ "${offline[@]}" cmake -S "$link" -B "$at" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEBZO_FUZZ=ON \
      -DKEBZO_TESTS=OFF -DKEBZO_BENCH=OFF -DKEBZO_SANITIZE=address,undefined >/dev/null
  else
    # An existing build keeps the source path it was made with (recreating its link if it is one).
    home=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$dir/CMakeCache.txt")
    case "$home" in /tmp/kbz-fuzz-src-*) ln -sfn "$(pwd)" "$home" ;; esac
    "${offline[@]}" cmake "$dir" >/dev/null
  fi
  "${offline[@]}" cmake --build "$dir" -j "$jobs" --target fuzz
fi

# Absolute paths: the targets work in a scratch folder of their own.
root=$(pwd)
dir=$(cd "$dir" && pwd)
if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < "$dir/fuzz-bin/targets.txt"
fi

# Which libogg/libvorbis the Ogg target links: the instrumented build from source, or the installed libraries.
ogg_libs=$(cat "$dir/fuzz-bin/ogg-vorbis.txt" 2>/dev/null || echo unknown)
fallback_warning() {
  if [ "$ogg_libs" != instrumented ]; then
    echo "WARNING: the Ogg target links the installed libogg and libvorbis ($ogg_libs): no coverage inside them and"
    echo "WARNING: page checksums checked, so mutated pages rarely reach the decoder (a build configured with"
    echo "WARNING: -DKEBZO_SYSTEM_LIBS=ON)."
  fi
}
fallback_warning

# Per-target input sizes and allocation ceilings: a loader may allocate for what a file can hold, never for
# what a header merely claims. Compressed formats decode to more than their size: Ogg to at most 256 bytes
# of sound per byte of file (16 MiB for the largest input here), images to at most 16384 x 16384 pixels of
# 4 bytes (1 GiB) when the data can expand that far (a GIF of a few kilobytes can).
max_len() { case "$1" in image | ogg) echo 65536 ;; *) echo 8192 ;; esac; }
malloc_limit() { case "$1" in image) echo 1100 ;; ogg) echo 64 ;; *) echo 64 ;; esac; }
rss_limit() { case "$1" in image) echo 4096 ;; *) echo 2048 ;; esac; }
# The inputs each target runs with -c: about 20 to 40 seconds per target on one core of the CI machine.
ci_runs() {
  case "$1" in
    image) echo 6000 ;;
    ogg) echo 8000 ;;
    font_text) echo 40000 ;;
    draw) echo 30000 ;;
    anim | wav | font_binary) echo 100000 ;;
    *) echo 200000 ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
# Suppressions cover faults inside third-party libraries only; each names its upstream report or the reason.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$root/fuzz/ubsan.supp}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp}

# With -c the address space is not randomised, so that nothing the fuzzer learns from compared values (which
# may be addresses) changes from run to run, and the fuzzer does not re-read its corpus folder once a second
# (-reload=0), which would make what it runs depend on the clock.
norandom=()
if [ "$ci" = 1 ] && setarch "$(uname -m)" -R true 2>/dev/null; then
  norandom=(setarch "$(uname -m)" -R)
fi

links=
if [ "$ci" = 1 ]; then
  links=$(mktemp -d /tmp/kbz-fuzz-ci-XXXXXX)
  ln -s "$dir" "$links/b"
  ln -s "$root/fuzz" "$links/f"
fi

# Each target runs in a process of its own, KEBZO_JOBS of them at a time: a target's run does not depend on
# what runs beside it (its own corpus, findings and log; with -c a fixed seed and a fixed number of inputs),
# and the reports are printed in the list's order once every run has ended.
for t in "${targets[@]}"; do
  [ -x "$dir/fuzz-bin/fuzz_$t" ] || { echo "fuzz.sh: no target '$t'" >&2; exit 2; }
done
reports=$(mktemp -d /tmp/kbz-fuzz-reports-XXXXXX)
trap 'rm -rf "$reports" ${links:+"$links"}' EXIT

run_target() {  # run_target NAME: its report in $reports/NAME.out and NAME.summary, NAME.clean when clean
  local t=$1 bin limits inputs dict corpus findings log rc started runs b f artifacts ci_inputs ci_env files what
  local found reached result
  bin="$dir/fuzz-bin/fuzz_$t"
  limits=(-timeout=25 -rss_limit_mb="$(rss_limit "$t")" -malloc_limit_mb="$(malloc_limit "$t")")
  inputs=("$dir/fuzz-seeds/$t" "$root/fuzz/regressions/$t")
  dict=()
  [ -f "fuzz/dicts/$t.dict" ] && dict=(-dict="$root/fuzz/dicts/$t.dict")
  if [ "$ci" = 1 ]; then
    corpus="$dir/fuzz-ci/corpus/$t"
    findings="$dir/fuzz-ci/findings/$t"
    log="$dir/fuzz-ci/$t.log"
    rm -rf "$corpus" "$findings"
  else
    corpus="$dir/fuzz-corpus/$t"
    findings="$dir/fuzz-findings/$t"
    log="$dir/fuzz-findings/$t.log"
  fi
  mkdir -p "$corpus" "$findings"
  set +e
  rc=0
  started=$SECONDS
  if [ "$ci" = 1 ]; then
    # Every seed and committed finding once, whole (a directory given to the fuzzer would cut inputs to
    # -max_len), then the fuzzing itself.
    runs=$(ci_runs "$t")
    echo "== fuzz_$t: replay, then $runs inputs from seed $seed"
    # The runs see the same arguments and environment whichever folder holds the tree: every path goes through
    # links in a scratch folder whose name always has the same length, and the environment holds only the
    # sanitizer settings (the strings of both lie on the stack, whose addresses the fuzzer may compare). The
    # paths stay absolute: the targets leave the folder they start in.
    b="$links/b"
    f="$links/f"
    artifacts=(-artifact_prefix="$b/fuzz-ci/findings/$t/")
    ci_inputs=("$b/fuzz-seeds/$t" "$f/regressions/$t")
    [ ${#dict[@]} -gt 0 ] && dict=(-dict="$f/dicts/$t.dict")
    ci_env=(env -i PATH=/usr/local/bin:/usr/bin:/bin ASAN_OPTIONS="$ASAN_OPTIONS"
            UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$f/ubsan.supp"
            LSAN_OPTIONS="suppressions=$f/lsan.supp")
    mapfile -t files < <(find "${ci_inputs[@]}" -type f ! -name '*.md' | LC_ALL=C sort)
    : >"$log"
    if [ ${#files[@]} -gt 0 ]; then
      (cd "$b" && "${ci_env[@]}" "${norandom[@]}" "$b/fuzz-bin/fuzz_$t" "${limits[@]}" "${artifacts[@]}" \
         "${files[@]}") >>"$log" 2>&1
      rc=$?
    fi
    if [ "$rc" -eq 0 ]; then
      (cd "$b" && "${ci_env[@]}" "${norandom[@]}" "$b/fuzz-bin/fuzz_$t" "${limits[@]}" -seed="$seed" \
         -runs="$runs" -reload=0 -max_len="$(max_len "$t")" -print_final_stats=1 "${artifacts[@]}" "${dict[@]}" \
         "$b/fuzz-ci/corpus/$t" "${ci_inputs[@]}") >>"$log" 2>&1
      rc=$?
    fi
    what="${#files[@]} replayed, $runs runs, $((SECONDS - started))s"
  else
    echo "== fuzz_$t for ${seconds}s"
    "$bin" "${limits[@]}" -max_total_time="$seconds" -max_len="$(max_len "$t")" -print_final_stats=1 \
      -artifact_prefix="$findings/" "${dict[@]}" "$corpus" "${inputs[@]}" >"$log" 2>&1
    rc=$?
    what="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1) execs in ${seconds}s"
  fi
  set -e
  found=$(find "$findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
          -o -name 'oom-*' \) | wc -l)
  # What the run reached: coverage, features and corpus size at its end, and with -c a digest of the corpus
  # (its files are named by their contents), the same on every run of the same commit.
  reached=$(grep -E '^#[0-9]+[[:space:]]+DONE ' "$log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
  if [ "$ci" = 1 ]; then
    reached+=" corpus $(find "$corpus" -type f -printf '%f\n' | LC_ALL=C sort | sha1sum | cut -c1-12)"
  fi
  result=clean
  if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
    result="FINDING (exit $rc, $found inputs in $findings)"
    grep -E 'ERROR|runtime error|check failed|SUMMARY|==[0-9]+==' "$log" | head -n 20 || true
  fi
  printf '%-14s %-30s %-40s %s\n' "$t" "$what" "${reached:-}" "$result" > "$reports/$t.summary"
  [ "$result" = clean ] && touch "$reports/$t.clean"
  return 0
}

for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$t" > "$reports/$t.out" 2>&1 &
done
wait

passed=0
failed=0
for t in "${targets[@]}"; do
  cat "$reports/$t.out"
  if [ -f "$reports/$t.clean" ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
echo
for t in "${targets[@]}"; do cat "$reports/$t.summary" 2>/dev/null || echo "$t             no report (the run ended early)"; done
fallback_warning
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
