#!/usr/bin/env bash
# The web build's figures, printed for comparison with their goals (no pass or fail):
#   bench/web/figures.sh [web build, default build-web] [native build, default build]
#   - the download: kebzo.wasm and kebzo.js (the host's code), raw and gzip -9, and the demo page in all
#     (goal: the host's code at most 2 MB gzipped);
#   - per frame, presenting and a full-screen alpha blend, and the mix of one 16 ms block, in node against the
#     native build (goal: the blend at most 2x the native one), from bench_web_figures (bench/web/bench_web.cpp),
#     built when a build is configured with -DKEBZO_WEB_FIGURES=ON; a build without it is skipped;
#   - the time from page load to the first frame in headless chromium (bench/web/first_frame.mjs: the demo page
#     served on 127.0.0.1, the browser's profile under <web build>/figures-profile; goal: at most 1 s after the
#     data is loaded).
# Run on an idle machine: the timings are wall-clock.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
web=${1:-$root/build-web}
native=${2:-$root/build}

size() { stat -c %s "$1"; }
gz() { gzip -9 -c "$1" | wc -c; }
kb() { awk -v b="$1" 'BEGIN { printf "%.1f KB", b / 1024 }'; }

page=$web/page
if [ -f "$page/kebzo.wasm" ]; then
  echo "Download ($page):"
  code_raw=0
  code_gz=0
  for f in kebzo.wasm kebzo.js; do
    r=$(size "$page/$f")
    g=$(gz "$page/$f")
    code_raw=$((code_raw + r))
    code_gz=$((code_gz + g))
    printf '  %-14s %12s raw %12s gzip -9\n' "$f" "$(kb "$r")" "$(kb "$g")"
  done
  printf '  %-14s %12s raw %12s gzip -9   (goal: at most 2048.0 KB gzip)\n' "host code" "$(kb $code_raw)" "$(kb $code_gz)"
  all_raw=0
  all_gz=0
  for f in "$page"/*; do
    [ -f "$f" ] || continue
    all_raw=$((all_raw + $(size "$f")))
    all_gz=$((all_gz + $(gz "$f")))
  done
  printf '  %-14s %12s raw %12s gzip -9   (every file of the page, the demo'"'"'s game.data included)\n' "demo page" \
    "$(kb $all_raw)" "$(kb $all_gz)"
else
  echo "Download: no page in $page (./kebzo.sh web)"
fi

echo
if [ -f "$web/bin/bench_web_figures.js" ]; then
  echo "Web build, node $(node --version):"
  # emscripten 3.1.6's output loads its .wasm through fetch when node has one, which fails with a path.
  node --no-experimental-fetch "$web/bin/bench_web_figures.js" | sed 's/^/  /'
else
  echo "Web build: no bin/bench_web_figures.js (configure $web with -DKEBZO_WEB_FIGURES=ON and build bench_web_figures)"
fi
if [ -x "$native/bin/bench_web_figures" ]; then
  echo "Native build ($native):"
  "$native/bin/bench_web_figures" | sed 's/^/  /'
else
  echo "Native build: no bin/bench_web_figures (configure $native with -DKEBZO_WEB_FIGURES=ON and build bench_web_figures)"
fi
echo
if [ -f "$page/index.html" ] && command -v "${KEBZO_CHROMIUM:-chromium}" >/dev/null; then
  echo "First frame in headless chromium (the demo page's deterministic mode):"
  node "$root/bench/web/first_frame.mjs" "$page" "$web/figures-profile" | sed 's/^/  /'
else
  echo "First frame: no page or no chromium"
fi
echo
echo "Goals: host code <= 2 MB gzip; first frame <= 1 s after the data is loaded; alpha blend <= 2x native sse2."
