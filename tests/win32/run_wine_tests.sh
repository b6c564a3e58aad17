#!/usr/bin/env bash
# The native Windows backend's checks under Wine (x86_64 build):
#   tests/win32/run_wine_tests.sh BIN_DIR WORK_DIR
# BIN_DIR holds win32_window_test.exe, win32_display_test.exe and win32_sound_test.exe (and kebzo.exe); WORK_DIR
# is scratch space of this run (Wine prefixes, the sound server's folder, the capture). Starts its own X
# screens (Xvfb, 24 and 16 bits), Wine prefixes and a PulseAudio server with a null sink, and stops exactly
# those when it ends. Needs wine64, Xvfb, pulseaudio (with pactl and parec) and python3.
#
# Checked: the window, its pump, icon and cursors; DirectDraw windowed on a 24-bit screen (which Wine reports
# as 32 bits) and a 16-bit one, read back from the screen (16 bits within the 5-6-5 truncation); exclusive full
# screen 640x480 at 32 and 16 bits inside a Wine virtual desktop, with surfaces lost by a mode change and
# restored; DirectSound played into the null sink and measured on its capture; the demo run by kebzo.exe with
# the backend it picks by itself (win32), its log, screenshot and sound; kebzo.exe as a GUI-subsystem program
# with its resources whose output still reaches a pipe; a refused full-screen switch falling back to the
# window; keys typed on the X server (the console key by position, a quick tap); the message box of a broken
# prog.dll. The demo needs the Windows decoder module (BIN_DIR/image_tool.dll) and the demo's folder
# (BIN_DIR/../games/demo); the fallback, BIN_DIR/test_modules/video_test_module.dll. Needs xdotool.
# Not checked here (Wine cannot): full screen at 24 bits (Wine never offers a 24-bit mode), full screen on a
# plain X screen (Wine refuses mode changes there), the i686 build (no 32-bit program runs on these machines).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
[ $# -eq 2 ] || { echo "usage: run_wine_tests.sh BIN_DIR WORK_DIR" >&2; exit 2; }
bin=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
wine_run="$root/scripts/wine-run.sh"

for tool in Xvfb pulseaudio pactl parec python3 xdotool; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done
for exe in win32_window_test win32_display_test win32_sound_test; do
  [ -f "$bin/$exe.exe" ] || { echo "FAIL: $bin/$exe.exe is missing (build target kbz_win32_backend_tests)"; exit 1; }
done

# Debian installs the server outside PATH, as it does the 64-bit loader (scripts/wine-run.sh).
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
pids=()
prefixes=()
cleanup() {
  for p in "${prefixes[@]}"; do WINEPREFIX="$p" "$wineserver" -k >/dev/null 2>&1 || true; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do wait "${pids[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT

# An X display number nobody uses, from 90 on.
free_display() {
  local n=$1
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  echo "$n"
}
start_x() {  # start_x DEPTH -> sets $display
  local n
  n=$(free_display "$1")
  Xvfb ":$n" -screen 0 "1024x768x$2" -nolisten tcp >"$work/xvfb-$2.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  display=":$n"
}

failures=0
results=()
# verdict NAME LOGFILE STATUS: passes when the program said "0 failure(s)" and (unless STATUS is "-") ended
# with status 0. Programs run through explorer's virtual desktop do not pass their status on: their line
# decides.
verdict() {
  local name=$1 log=$2 status=$3
  if grep -q ": 0 failure(s)$" "$log" && { [ "$status" = "-" ] || [ "$status" -eq 0 ]; }; then
    results+=("ok    $name")
  else
    results+=("FAIL  $name (status $status, see $log)")
    failures=$((failures + 1))
  fi
}

start_x 90 24
display24=$display
start_x $((${display24#:} + 1)) 16
display16=$display
prefix24="$work/prefix-24"
prefix16="$work/prefix-16"
prefixes+=("$prefix24" "$prefix16")

# --- window, cursors, windowed display at 32 bits (a 24-bit X screen) ---
DISPLAY=$display24 "$wine_run" --prefix "$prefix24" "$bin/win32_window_test.exe" >"$work/window.log" 2>&1
verdict "window, pump, icon, cursors" "$work/window.log" $?
DISPLAY=$display24 "$wine_run" --prefix "$prefix24" "$bin/win32_display_test.exe" windowed 32 \
  >"$work/windowed-32.log" 2>&1
verdict "DirectDraw windowed, 32-bit desktop" "$work/windowed-32.log" $?

# --- windowed display at 16 bits ---
DISPLAY=$display16 "$wine_run" --prefix "$prefix16" "$bin/win32_display_test.exe" windowed 16 \
  >"$work/windowed-16.log" 2>&1
verdict "DirectDraw windowed, 16-bit desktop" "$work/windowed-16.log" $?

# --- exclusive full screen inside a virtual desktop ---
for depth in 32 16; do
  DISPLAY=$display24 "$wine_run" --prefix "$prefix24" explorer "/desktop=kbzfull$depth,1024x768" \
    "$bin/win32_display_test.exe" fullscreen "$depth" >"$work/fullscreen-$depth.log" 2>&1
  verdict "DirectDraw full screen 640x480x$depth (virtual desktop)" "$work/fullscreen-$depth.log" -
done

# --- DirectSound into a null sink, captured ---
pulse_dir="$work/pulse"
rm -rf "$pulse_dir"
mkdir -p "$pulse_dir/run" "$pulse_dir/home"
chmod 700 "$pulse_dir/run"
export XDG_RUNTIME_DIR="$pulse_dir/run"
export HOME="$pulse_dir/home"
export PULSE_SERVER="unix:$pulse_dir/run/native"
pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --disable-shm=yes \
  -L "module-native-protocol-unix socket=$pulse_dir/run/native auth-anonymous=1" \
  -L "module-null-sink sink_name=kbz_sink rate=44100 channels=2" >"$work/pulse.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink kbz_sink >/dev/null 2>&1
# A machine under heavy load can starve the sound server long enough for Wine's mixer to skip ahead, which
# shortens a tone in the capture (check_capture.py then fails on its length). Such a stall is the machine's,
# not the backend's: the sequence is played and measured up to three times and passes when one whole run
# does; a wrong level, side or frequency fails every run.
sound_ok=0
for attempt in 1 2 3; do
  parec -d kbz_sink.monitor --format=s16le --rate=44100 --channels=2 --raw >"$work/capture.raw" \
    2>>"$work/parec.log" &
  parec_pid=$!
  pids+=($parec_pid)
  sleep 0.5
  DISPLAY=$display24 "$wine_run" --prefix "$prefix24" "$bin/win32_sound_test.exe" >"$work/sound.log" 2>&1
  status=$?
  sleep 0.5
  kill "$parec_pid" 2>/dev/null
  wait "$parec_pid" 2>/dev/null
  python3 "$here/check_capture.py" "$work/capture.raw" >"$work/capture.log" 2>&1
  capture_status=$?
  cp "$work/capture.log" "$work/capture-$attempt.log"
  if [ "$status" -eq 0 ] && [ "$capture_status" -eq 0 ]; then
    sound_ok=1
    break
  fi
done
verdict "DirectSound device (settings, status, cursors, feeding thread)" "$work/sound.log" "$status"
if [ "$sound_ok" = 1 ]; then
  results+=("ok    DirectSound capture (levels, volume, pan, frequency, lengths, stream), attempt $attempt")
else
  results+=("FAIL  DirectSound capture in three attempts (see $work/capture-*.log)")
  failures=$((failures + 1))
fi

# --- the demo through the whole host: a window, DirectDraw, DirectSound (the backend the host picks by itself) ---
game="$work/demo"
rm -rf "$game"
if [ ! -f "$bin/../games/demo/prog.dll" ] || [ ! -f "$bin/image_tool.dll" ]; then
  results+=("FAIL  the demo on the win32 backend: $bin/../games/demo/prog.dll or $bin/image_tool.dll is missing")
  failures=$((failures + 1))
else
  cp -r "$bin/../games/demo" "$game"
  cp "$bin/image_tool.dll" "$game/"
  # The demo runs its 300 frames at a cap of 60 a second (about 5 s), so that its music plays for the same
  # time however fast the machine draws: uncapped, a fast run could end before the sound server has mixed
  # its first period. The recorder is started and seen connected to the sink before the demo starts. A
  # machine that stalls the sound server may still lose the sound of a run, so a silent capture is tried up
  # to three times, as the DirectSound sequence is; missing log lines or a wrong screenshot fail at once.
  for attempt in 1 2 3; do
    rm -f "$game/shot.png" "$work/demo-capture.raw"
    parec -d kbz_sink.monitor --format=s16le --rate=44100 --channels=2 --raw >"$work/demo-capture.raw" \
      2>>"$work/parec.log" &
    parec_pid=$!
    pids+=($parec_pid)
    for _ in $(seq 50); do
      [ -n "$(pactl list short source-outputs 2>/dev/null)" ] && break
      sleep 0.1
    done
    started=$(date +%s.%N)
    (cd "$game" && DISPLAY=$display24 KEBZO_DEMO_PACING=60 "$wine_run" --prefix "$prefix24" "$bin/kebzo.exe" \
      --frames 300 --screenshot shot.png >"$work/demo.log" 2>&1)
    status=$?
    ended=$(date +%s.%N)
    sleep 0.5
    kill "$parec_pid" 2>/dev/null
    wait "$parec_pid" 2>/dev/null
    python3 - "$work/demo.log" "$game/shot.png" "$work/demo-capture.raw" "$started" "$ended" \
      >"$work/demo-check.log" 2>&1 <<'PY'
import struct, sys
log = open(sys.argv[1], errors="replace").read()
problems = []
for line in ("> [OK] DirectX5+ is installed.", "-Initialized 44100Hz DirectSound 16-bit stereo output",
             "demo: pacing cap"):
    if line not in log:
        problems.append("missing log line: " + line)
try:
    png = open(sys.argv[2], "rb").read(24)
    width, height = struct.unpack(">II", png[16:24])
    if png[:8] != b"\x89PNG\r\n\x1a\n" or (width, height) != (640, 480):
        problems.append("screenshot is not a 640x480 PNG")
except (OSError, struct.error):
    problems.append("no screenshot")
raw = open(sys.argv[3], "rb").read()
samples = struct.unpack("<%dh" % (len(raw) // 2), raw[: len(raw) // 2 * 2])
peak = max((abs(v) for v in samples), default=0)
print("the demo ran %.1f s; the capture holds %.1f s, peak %d" %
      (float(sys.argv[5]) - float(sys.argv[4]), len(samples) / 2 / 44100, peak))
if peak < 1000:
    problems.append("the demo's sound never reached the output")
for p in problems:
    print("FAIL " + p)
print("demo check: %d failure(s)" % len(problems))
PY
    cp "$work/demo-check.log" "$work/demo-check-$attempt.log"
    grep -q "^FAIL the demo's sound never reached the output$" "$work/demo-check.log" || break
  done
  verdict "the demo on the win32 backend (window, display, sound), attempt $attempt" "$work/demo-check.log" "$status"
fi

# --- the program for players: a GUI-subsystem kebzo.exe with its icon, version information and manifest ---
# (Its output still reaches a pipe: the demo's log lines above came through wine-run.sh's pipe.)
objdump=$(command -v x86_64-w64-mingw32-objdump || echo objdump)
"$objdump" -p "$bin/kebzo.exe" >"$work/kebzo-headers.txt" 2>&1
python3 - "$work/kebzo-headers.txt" >"$work/program-check.log" 2>&1 <<'PY'
import re, sys
text = open(sys.argv[1], errors="replace").read()
problems = []
if not re.search(r"^Subsystem\s+0+2\s", text, re.M):
    problems.append("kebzo.exe is not a GUI-subsystem program (Subsystem 2)")
section = text[text.find(".rsrc Resource Directory"):] if ".rsrc Resource Directory" in text else ""
# The type table's entries (three blanks in): RT_ICON 3, RT_GROUP_ICON 14, RT_VERSION 16, RT_MANIFEST 24.
for kind, name in ((3, "icon"), (14, "icon group"), (16, "version information"), (24, "manifest")):
    if not re.search(r"^[0-9a-f]+ {3}Entry: ID: 0x0*%x," % kind, section, re.M):
        problems.append("no %s resource (type %d)" % (name, kind))
for p in problems:
    print("FAIL " + p)
print("program check: %d failure(s)" % len(problems))
PY
verdict "kebzo.exe: GUI subsystem, icon, version information, manifest" "$work/program-check.log" -
if ! grep -q "^Sound device underruns: [0-9]*$" "$work/demo.log"; then
  results+=("FAIL  the demo's log has no 'Sound device underruns: N' line (see $work/demo.log)")
  failures=$((failures + 1))
else
  results+=("ok    the demo's log counts Sound device underruns ($(grep "^Sound device underruns:" "$work/demo.log"))")
fi

# --- a full-screen switch that the display refuses (Wine on a plain X screen) falls back to the window ---
fallback="$work/fallback"
rm -rf "$fallback"
mkdir -p "$fallback"
cp "$bin/test_modules/video_test_module.dll" "$fallback/prog.dll"
cp "$bin/image_tool.dll" "$fallback/"
(cd "$fallback" && DISPLAY=$display24 KBZ_VT_REINIT=5 "$wine_run" --prefix "$prefix24" "$bin/kebzo.exe" \
  --frames 40 --screenshot shot.png >"$work/fallback.log" 2>&1)
status=$?
{
  n=0
  for line in "<= \[FAIL\] SetDisplayMode 640x480x[0-9]*x failed" "<= \[FAIL\] ReInitVideo 640x480x[0-9]* 0 failed: back to 64x48x[0-9]* 1" \
    "-Shutdown Core"; do
    grep -q -- "^$line" "$work/fallback.log" || { echo "FAIL missing log line: $line"; n=$((n + 1)); }
  done
  [ -s "$fallback/shot.png" ] || { echo "FAIL no screenshot after the fallback"; n=$((n + 1)); }
  echo "fallback check: $n failure(s)"
} >"$work/fallback-check.log"
verdict "a refused full-screen switch falls back to the window" "$work/fallback-check.log" "$status"

# --- input through the X server: the key left of 1 opens the console, a quick tap of Escape ends the demo ---
# xdotool types on the 24-bit screen's US layout ("grave" is the key left of 1) into the demo's window.
keys="$work/keys"
rm -rf "$keys"
cp -r "$bin/../games/demo" "$keys"
cp "$bin/image_tool.dll" "$keys/"
(cd "$keys" && DISPLAY=$display24 KEBZO_DEMO_PACING=60 "$wine_run" --prefix "$prefix24" "$bin/kebzo.exe" \
  --frames 3600 >"$work/keys.log" 2>&1) &
keys_pid=$!
window=""
for _ in $(seq 600); do
  window=$(DISPLAY=$display24 xdotool search --name "^Comet Garden" 2>/dev/null | head -1)
  [ -n "$window" ] && grep -q "^demo: pacing" "$work/keys.log" && break
  sleep 0.1
done
if [ -n "$window" ]; then
  DISPLAY=$display24 xdotool windowfocus --sync "$window" 2>/dev/null
  DISPLAY=$display24 xdotool key --delay 100 grave BackSpace s t a t u s Return grave 2>/dev/null
  sleep 1
  DISPLAY=$display24 xdotool key Escape 2>/dev/null
fi
wait "$keys_pid"
status=$?
{
  n=0
  [ -n "$window" ] || { echo "FAIL the demo's window never appeared"; n=$((n + 1)); }
  for line in "demo: score " "demo: escape pressed" "demo: goodbye after "; do
    grep -q "^$line" "$work/keys.log" || { echo "FAIL missing log line: $line"; n=$((n + 1)); }
  done
  echo "keys check: $n failure(s)"
} >"$work/keys-check.log"
verdict "the console key by position (US layout), a quick tap of Escape" "$work/keys-check.log" "$status"

# --- a broken game module: the message box, closed by its button ---
box="$work/box"
rm -rf "$box"
mkdir -p "$box"
printf 'not a library' >"$box/prog.dll"
cp "$bin/image_tool.dll" "$box/"
(cd "$box" && DISPLAY=$display24 "$wine_run" --prefix "$prefix24" "$bin/kebzo.exe" >"$work/box.log" 2>&1) &
box_pid=$!
window=""
for _ in $(seq 600); do
  window=$(DISPLAY=$display24 xdotool search --name "^kebzo is upset$" 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] && { DISPLAY=$display24 xdotool windowfocus --sync "$window" key Return 2>/dev/null; }
wait "$box_pid"
status=$?
{
  n=0
  [ -n "$window" ] || { echo "FAIL no message box 'kebzo is upset' appeared"; n=$((n + 1)); }
  [ "$status" -eq 1 ] || { echo "FAIL exit status $status, not 1"; n=$((n + 1)); }
  grep -q "^<= \[FATAL\] ProgImp Library not found or bad\.$" "$work/box.log" ||
    { echo "FAIL missing log line: <= [FATAL] ProgImp Library not found or bad."; n=$((n + 1)); }
  echo "message box check: $n failure(s)"
} >"$work/box-check.log"
verdict "a broken prog.dll shows the message box" "$work/box-check.log" -

for line in "${results[@]}"; do echo "$line"; done
for log in window windowed-32 windowed-16 fullscreen-32 fullscreen-16 sound capture demo-check program-check \
  fallback-check keys-check box-check; do
  if grep -q "^FAIL" "$work/$log.log" 2>/dev/null; then
    echo "--- $log.log"
    cat "$work/$log.log"
  fi
done
echo "not checked here: full screen at 24 bits (Wine offers no 24-bit mode); full screen outside a virtual"
echo "  desktop (Wine refuses mode changes on a plain X screen); the i686 build (no 32-bit program runs here)"
echo "win32 backend under Wine: $failures failure(s)"
[ "$failures" -eq 0 ]
