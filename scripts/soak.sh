#!/usr/bin/env bash
# The long runs of the demo: resident memory, open file handles and kbz.log's size sampled as it plays.
#   scripts/soak.sh [-p PASSES] [-r SECONDS] [-s SECONDS] [-d BUILD_DIR] [-H] [-W]
#     -p  passes of the headless run at 16 ms, its input script repeated (default 225000: one hour of game time)
#     -r  real seconds of the run in a window on Xvfb, sound into a PulseAudio null sink, paced at 60 passes a
#         second (default 600)
#     -s  seconds between samples (default 10)
#     -d  build folder with kebzo and the demo built (default build)
#     -H  only the headless run;  -W  only the run in a window
# Each run works in a copy of the demo's folder under <build>/soak/ with log_to_file 1, writes samples.csv
# there (seconds, 0, resident KiB, open handles, kbz.log bytes) and prints a summary:
# memory after warm-up (the first tenth of the run) and at the end, its growth per hour, handles, the log's
# size and, for the window run, the sound device's underruns from the log's last lines. Starts its own Xvfb
# and PulseAudio server and stops exactly those.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
passes=225000
real_seconds=600
every=10
dir=build
runs="headless window"
while getopts "p:r:s:d:HWh" opt; do
  case "$opt" in
    p) passes=$OPTARG ;;
    r) real_seconds=$OPTARG ;;
    s) every=$OPTARG ;;
    d) dir=$OPTARG ;;
    H) runs=headless ;;
    W) runs=window ;;
    *) sed -n '2,14p' "$0"; exit 2 ;;
  esac
done
dir=$(cd "$dir" && pwd)
kebzo=$dir/bin/kebzo
game=$dir/games/demo
[ -x "$kebzo" ] && [ -f "$game/prog.dll" ] || { echo "soak: build kebzo and the demo in $dir first" >&2; exit 2; }

# A fresh copy of the game folder with the log file on.
prepare() {  # prepare <folder>
  rm -rf "$1"
  mkdir -p "$1"
  cp -r "$game/." "$1/"
  printf 'enable_console 1\nlog_to_file 1\n' >"$1/kebzo.ini"
}

# One sample line: seconds since start, progress, resident KiB, open handles, kbz.log bytes.
sample() {  # sample <pid> <folder> <start seconds> <progress>
  local rss fds log
  rss=$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$1/status" 2>/dev/null || echo 0)
  fds=$(find "/proc/$1/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
  log=$(stat -c %s "$2/kbz.log" 2>/dev/null || echo 0)
  echo "$((SECONDS - $3)),$4,${rss:-0},$fds,$log"
}

# Prints the table row of a run from its samples: warm-up is the first sample past a tenth of the run.
summary() {  # summary <name> <folder> <hours of the run> <extra>
  python3 - "$1" "$2/samples.csv" "$3" "$4" "$2/kbz.log" <<'EOF'
import sys
name, path, hours, extra, log = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4], sys.argv[5]
rows = [list(map(int, l.split(','))) for l in open(path) if l[0].isdigit()]
rows = [r for r in rows if r[2] > 0]
if not rows:
    print(f"| {name} | no samples |"); sys.exit()
end = rows[-1]
warm = next((r for r in rows if r[0] >= end[0] / 10), rows[0])
span = (end[0] - warm[0]) / max(end[0], 1) * hours
growth = (end[2] - warm[2]) / 1024 / span if span > 0 else 0.0
import os
size = os.path.getsize(log) if os.path.exists(log) else 0
print(f"| {name} | {end[0]} s | {warm[2]/1024:.1f} MiB | {end[2]/1024:.1f} MiB | {growth:+.2f} MiB/h | "
      f"{warm[3]} / {end[3]} | {size} B | {extra} |")
EOF
}

results=()

if [[ " $runs " == *" headless "* ]]; then
  work=$dir/soak/headless
  prepare "$work"
  # The demo's script repeated every 600 passes, up to the pass count.
  python3 - "$game/demo-input.txt" "$work/soak-input.txt" "$passes" <<'EOF'
import sys
src, out, passes = sys.argv[1], sys.argv[2], int(sys.argv[3])
events = [l.split(None, 1) for l in open(src) if l.strip() and not l.startswith('#')]
with open(out, 'w') as f:
    for base in range(0, passes, 600):
        for p, rest in events:
            if base + int(p) < passes:
                f.write(f"{base + int(p)} {rest}")
EOF
  echo "== headless: $passes passes at 16 ms"
  start=$SECONDS
  (cd "$work" && exec "$kebzo" --headless --frames "$passes" --input soak-input.txt >stdout.txt 2>stderr.txt) &
  pid=$!
  echo "seconds,passes,rss_kib,handles,log_bytes" >"$work/samples.csv"
  while kill -0 "$pid" 2>/dev/null; do
    sample "$pid" "$work" "$start" 0 >>"$work/samples.csv"
    sleep "$every"
  done
  wait "$pid" && status=0 || status=$?
  echo "exit status $status, $((SECONDS - start)) s"
  hours=$(python3 -c "print($passes * 16 / 3600000)")
  results+=("$(summary "headless, $passes passes (game time)" "$work" "$hours" "exit $status")")
fi

if [[ " $runs " == *" window "* ]]; then
  work=$dir/soak/window
  prepare "$work"
  # An X screen and a sound server of our own, stopped by their ids at the end.
  pids=()
  cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
  trap cleanup EXIT
  exec 3< <(Xvfb -displayfd 1 -screen 0 800x600x24 -nolisten tcp 2>"$work/xvfb.log")
  pids+=($!)
  read -r -t 30 display <&3 || { echo "soak: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$display
  pulse=$work/pulse
  mkdir -p "$pulse/run" "$pulse/home"
  chmod 700 "$pulse/run"
  export XDG_RUNTIME_DIR=$pulse/run HOME=$pulse/home PULSE_SERVER=unix:$pulse/run/native
  pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --disable-shm=yes \
    -L "module-native-protocol-unix socket=$pulse/run/native auth-anonymous=1" \
    -L "module-null-sink sink_name=kbz_soak rate=44100 channels=2" >"$work/pulse.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl set-default-sink kbz_soak >/dev/null 2>&1 || true
  echo "== window: $real_seconds s on DISPLAY=$DISPLAY, sound into a null sink, 60 passes a second"
  start=$SECONDS
  (cd "$work" && SDL_AUDIODRIVER=pulseaudio KEBZO_DEMO_PACING=60 exec "$kebzo" >stdout.txt 2>stderr.txt) &
  pid=$!
  pids+=($pid)
  echo "seconds,frames,rss_kib,handles,log_bytes" >"$work/samples.csv"
  # The window takes the focus with a click, so that the game runs its frames (an inactive one idles).
  wid=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
  focus() { [ -n "$wid" ] && xdotool windowfocus --sync "$wid" mousemove --window "$wid" 320 240 >/dev/null 2>&1; }
  focus && xdotool click 1 >/dev/null 2>&1 || true
  keys=(Right Down Left Up space)
  i=0
  while kill -0 "$pid" 2>/dev/null && [ $((SECONDS - start)) -lt "$real_seconds" ]; do
    sample "$pid" "$work" "$start" 0 >>"$work/samples.csv"
    # Some play: the pointer into the window, a key held for a moment.
    focus && xdotool keydown "${keys[$((i % 5))]}" sleep 1 keyup "${keys[$((i % 5))]}" >/dev/null 2>&1 || true
    i=$((i + 1))
    sleep "$every"
  done
  sample "$pid" "$work" "$start" 0 >>"$work/samples.csv"
  focus && xdotool keydown Escape sleep 0.3 keyup Escape >/dev/null 2>&1 || true
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" && status=0 || status=$?
  underruns=$(sed -n 's/^Sound device underruns: //p' "$work/kbz.log" | tail -n 1)
  hours=$(python3 -c "print($real_seconds / 3600)")
  results+=("$(summary "window on Xvfb, ${real_seconds} s real time" "$work" "$hours" "exit $status, underruns ${underruns:-?}")")
fi

echo
echo "| Run | Real time | Resident after warm-up | At the end | Growth | Handles (warm-up / end) | kbz.log | Notes |"
echo "|---|---|---|---|---|---|---|---|"
printf '%s\n' "${results[@]}"
