#!/usr/bin/env bash
# The Linux/Windows cross-check: the demo's scripted headless run in the Linux build and, under Wine, in the
# x86_64 Windows build, each in a copy of its own game folder. The screenshots must be byte-identical, the
# standard output the same once CR LF is LF (the "new SAMPLE <address>" debug lines name addresses and are
# left out), and the audio captures identical, or differ by at most KEBZO_OGG_TOLERANCE (default below) per
# sample where the difference of the two Ogg Vorbis decoders shows (docs/windows.md).
#   scripts/windows-crosscheck.sh <linux build> <windows build>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux=$(cd "${1:?usage: windows-crosscheck.sh <linux build> <windows build>}" && pwd)
windows=$(cd "${2:?usage: windows-crosscheck.sh <linux build> <windows build>}" && pwd)
tolerance=${KEBZO_OGG_TOLERANCE:-0}
work=$windows/crosscheck
rm -rf "$work"
mkdir -p "$work"
cp -r "$linux/games/demo" "$work/linux"
cp -r "$windows/games/demo" "$work/windows"
args=(--headless --frames 600 --input demo-input.txt --screenshot shot.png --audio-out audio.wav)

(cd "$work/linux" && "$linux/bin/kebzo" "${args[@]}" > "$work/linux.out" 2> "$work/linux.err")
(cd "$work/windows" && "$root/scripts/wine-run.sh" --prefix "$windows/wineprefix" --keep-cr \
   "$windows/bin/kebzo.exe" "${args[@]}" > "$work/windows.raw" 2> "$work/windows.err")

status=0
if cmp -s "$work/linux/shot.png" "$work/windows/shot.png"; then
  echo "cross-check: screenshots byte-identical"
else
  echo "cross-check: the screenshots differ" >&2
  status=1
fi
sed 's/\r$//' "$work/windows.raw" | grep -v '^new SAMPLE ' > "$work/windows.out" || true
grep -v '^new SAMPLE ' "$work/linux.out" > "$work/linux.cmp" || true
if grep -q $'\r' "$work/windows.out" || ! grep -q $'\r$' "$work/windows.raw"; then
  echo "cross-check: Windows standard output does not end its lines in CR LF" >&2
  status=1
fi
if diff -u "$work/linux.cmp" "$work/windows.out" > "$work/stdout.diff"; then
  echo "cross-check: standard output the same (CR LF read as LF; new SAMPLE lines left out)"
else
  echo "cross-check: standard output differs:" >&2
  head -n 40 "$work/stdout.diff" >&2
  status=1
fi
if ! python3 "$root/scripts/compare-wav.py" "$work/linux/audio.wav" "$work/windows/audio.wav" "$tolerance"; then
  status=1
fi
exit $status
