#!/usr/bin/env bash
# Runs a 64-bit Windows program under Wine for the tests of a Windows build (the build's
# CMAKE_CROSSCOMPILING_EMULATOR):
#   scripts/wine-run.sh --prefix <folder> [--keep-cr] program.exe [arguments...]
# The Wine prefix is the build's own, made on first use (wineboot -i, 5-11 s) under a lock, so that tests run
# in parallel start only once it is ready. Wine's diagnostics are off (WINEDEBUG=-all). The program's standard
# output and error end lines in CR LF on Windows; they are passed on with LF (unless --keep-cr), so that the
# tests' expected output and ctest's test lists read as on Linux. The exit status is the program's.
# Stop the prefix's server afterwards with:  WINEPREFIX=<folder> wineserver -k
set -euo pipefail

prefix=""
keep_cr=0
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) prefix=$2; shift 2 ;;
    --keep-cr) keep_cr=1; shift ;;
    *) break ;;
  esac
done
[ -n "$prefix" ] && [ $# -gt 0 ] || { echo "usage: wine-run.sh --prefix <folder> [--keep-cr] program.exe [args...]" >&2; exit 2; }

# Debian installs the 64-bit loader outside PATH; its "wine" wrapper would pick the 32-bit one.
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { echo "wine-run.sh: wine64 not found (apt-get install wine64)" >&2; exit 2; }

mkdir -p "$prefix"
export WINEPREFIX
WINEPREFIX=$(cd "$prefix" && pwd)
export WINEDEBUG=-all
# No window of Wine's own (the tests are headless) and no Mono or Gecko installers.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

if [ ! -f "$WINEPREFIX/.kebzo-ready" ]; then
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.kebzo-ready" ]; then
    "$wine" wineboot -i >/dev/null 2>&1
    touch "$WINEPREFIX/.kebzo-ready"
  fi
  flock -u 9
  exec 9>&-
fi

# The server is started here, away from the program's output: a server that a piped program started would
# hold the pipe open for as long as it lives, and the caller would wait for it. It stays a minute after the
# last program ends.
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
"$wineserver" -p 60 </dev/null >/dev/null 2>&1 || true

if [ "$keep_cr" = 1 ]; then
  exec "$wine" "$@"
fi
# Both streams lose the CR of CR LF; the program's exit status is kept. The outer sed ends only once both
# filters have closed the pipe, so all output is through when this script exits.
status_file=$(mktemp)
trap 'rm -f "$status_file"' EXIT
set +e
{
  "$wine" "$@" 2> >(sed -u 's/\r$//' >&2)
  echo $? > "$status_file"
} | sed -u 's/\r$//'
status=$(cat "$status_file")
exit "${status:-1}"
