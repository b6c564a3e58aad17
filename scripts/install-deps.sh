#!/usr/bin/env bash
# Installs the Debian packages one kebzo.sh command needs, and only those. Idempotent; silent when all is
# present.
#   scripts/install-deps.sh [SET...]     SET: demo (the default), test, asan, tsan, fuzz, sdk, check-windows,
#                                        windows, bench,
#                                        bench-windows, format, web, test-web, all
#   scripts/install-deps.sh --list SET   print the set's packages, one a line, and install nothing
set -euo pipefail

# What building and running the host, the decoder module, the demo and the tools its data is made with needs:
# the compilers and CMake/Ninja; SDL2 and SDL2_image (the window backend and the decoder module, with libpng);
# libogg/libvorbis; zlib; FreeType and the DejaVu fonts (the font maker); sox and oggenc (the demo's sounds).
set_demo=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libpng-dev zlib1g-dev
  libogg-dev libvorbis-dev
  libfreetype-dev fonts-dejavu-core
  sox vorbis-tools
)
# The tests on top of the demo's build: GoogleTest, and an X server, X's client library and xdotool for the
# tests of a real SDL2 window.
set_test=("${set_demo[@]}" libgtest-dev libgmock-dev xvfb x11-utils x11-apps xdotool libx11-dev)
# The sanitizer builds run the same tests with gcc's sanitizers.
set_asan=("${set_test[@]}")
set_tsan=("${set_test[@]}")
# The fuzz targets: clang with libFuzzer (its runtimes are added below, for the clang version installed).
set_fuzz=("${set_demo[@]}" clang llvm)
# The SDK's layout check for 32-bit targets.
set_sdk=(build-essential g++-multilib gcc-multilib)
# The Windows builds, their tests under Wine and the packages: mingw-w64 with its zlib, Wine's 64-bit loader,
# PulseAudio for Wine's sound, python3 for the capture checks, zip for the packages.
set_windows=("${set_test[@]}" mingw-w64 libz-mingw-w64-dev wine64 pulseaudio pulseaudio-utils python3 zip unzip)
# The benchmarks and what they compare with (pixman, OpenAL Soft).
set_bench=("${set_demo[@]}" libbenchmark-dev libpixman-1-dev libopenal-dev)
set_bench_windows=("${set_windows[@]}" libbenchmark-dev libpixman-1-dev libopenal-dev)
set_format=(clang-format)
# The browser build: emscripten (with its clang, lld and binaryen), node for its JavaScript optimizer (which needs
# Debian's acorn module), python3 for its file packager, and the Linux build's tools for the demo's data.
set_web=("${set_demo[@]}" emscripten nodejs node-acorn python3)
# The browser tests and the web package: node (the server, the tests' runner), headless chromium, zip and unzip.
set_test_web=(nodejs chromium zip unzip)

list_only=0
if [ "${1:-}" = --list ]; then
  list_only=1
  shift
fi
[ $# -gt 0 ] || set -- demo

packages=()
want_clang_runtime=0
for set_name in "$@"; do
  case "$set_name" in
    demo) packages+=("${set_demo[@]}") ;;
    test | test-nosdl) packages+=("${set_test[@]}") ;;
    asan | test-asan) packages+=("${set_asan[@]}") ;;
    tsan | test-tsan) packages+=("${set_tsan[@]}") ;;
    fuzz | fuzz-ci) packages+=("${set_fuzz[@]}"); want_clang_runtime=1 ;;
    sdk | check-sdk) packages+=("${set_sdk[@]}") ;;
    check-windows) packages+=(mingw-w64) ;;
    windows | package-windows) packages+=("${set_windows[@]}") ;;
    bench) packages+=("${set_bench[@]}") ;;
    bench-windows) packages+=("${set_bench_windows[@]}") ;;
    format) packages+=("${set_format[@]}") ;;
    web) packages+=("${set_web[@]}") ;;
    test-web | package-web) packages+=("${set_test_web[@]}") ;;
    all)
      packages+=("${set_windows[@]}" "${set_sdk[@]}" "${set_fuzz[@]}" "${set_bench[@]}" "${set_format[@]}" "${set_web[@]}" "${set_test_web[@]}")
      want_clang_runtime=1
      ;;
    *)
      echo "install-deps.sh: unknown set '$set_name' (demo, test, asan, tsan, fuzz, sdk, windows, bench," \
           "bench-windows, format, web, test-web, all)" >&2
      exit 2
      ;;
  esac
done
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | awk 'NF && !seen[$0]++')

if [ "$list_only" = 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
updated=0
install() {
  echo "Installing: $*"
  [ "$updated" = 1 ] || { $SUDO apt-get update -qq; updated=1; }
  $SUDO apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}
[ ${#missing[@]} -eq 0 ] || install "${missing[@]}"

# The sanitizer and fuzzer runtimes of the clang that is installed, whichever version that is.
if [ "$want_clang_runtime" = 1 ]; then
  clang_major=$(clang -dumpversion | cut -d. -f1)
  runtime=libclang-rt-$clang_major-dev
  installed "$runtime" || install "$runtime"
fi
