#!/usr/bin/env bash
# Builds, runs and tests the KEBZO engine host.
#   ./kebzo.sh demo        build what the demo game needs and run it (headless when no display can be opened)
#   ./kebzo.sh test        build the rest of build/ (same configuration as demo) and run every test
#   ./kebzo.sh test-nosdl  build without the SDL2 backend (build-nosdl/) and run the tests whose result can differ
#                          without it (label nosdl)
#   ./kebzo.sh test-asan   the tests under AddressSanitizer + UndefinedBehaviorSanitizer
#   ./kebzo.sh test-tsan   the audio tests under ThreadSanitizer
#   ./kebzo.sh fuzz-ci     build the fuzz targets with clang, replay the committed inputs and run each target for
#                          a fixed number of inputs from a fixed seed; fails on any finding
#   ./kebzo.sh check-sdk   compile the SDK headers for a 32-bit target (layout checks)
#   ./kebzo.sh check-windows  compile the platform contract headers after <windows.h> with mingw-w64 and
#                          check that they use no name the Windows headers define as a macro
#   ./kebzo.sh check-core  check that the portable core holds no platform code (scripts/check-core.sh)
#   ./kebzo.sh windows     build for 64- and 32-bit Windows (build-win64/, build-win32/, with the Linux build's
#                          tools from build/), run the x86_64 tests under Wine and the Linux/Windows cross-check
#   ./kebzo.sh package-windows  a zip per architecture: the demo ready to run and the SDK for module authors,
#                          stripped, and beside each a zip of the debug information
#   ./kebzo.sh test-web    the browser tests (tests/web, node's test runner, headless chromium): the web page from
#                          build-web/page (./kebzo.sh web builds it; KEBZO_WEB_PAGE names another) against the native
#                          headless runs of build/, serve.mjs, and the web package when out/ has one
#   ./kebzo.sh package-web  out/kebzo-<version>-web.zip: the demo page ready for a static web server, serve.mjs and
#                          a README.txt, and the web SDK when the web build installs one; the zip is checked in a browser
#   ./kebzo.sh bench       build and run the benchmarks
#   ./kebzo.sh bench-windows  the presentation and mixing benchmarks cross-built for x86_64 Windows, run under
#                          Wine next to the Linux build's (scripts/bench-windows.sh)
#   ./kebzo.sh web         build for web browsers with emscripten (build-web/, with the Linux build's tools from
#                          build/) and leave the page in build-web/page/ (docs/web.md)
#   ./kebzo.sh web-sdk     the web SDK from an install prefix: installs build-web/, builds the installed template
#                          and its page with the installed toolchain file, runs them in node (scripts/web-sdk-check.sh)
#   ./kebzo.sh format      format the sources with the repository's .clang-format
#   ./kebzo.sh soak        the demo for an hour of game time headless and ten minutes in a window on Xvfb, with
#                          memory, handles, kbz.log and sound underruns sampled (scripts/soak.sh; not in CI)
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
jobs=${KEBZO_JOBS:-2}

deps() { bash scripts/install-deps.sh "$@"; }  # deps <set>: the packages of that command only

# build/'s one configuration, shared by demo, test and windows so that none of them recompiles what another
# built: warnings as errors, no benchmarks (./kebzo.sh bench builds them in build-release/).
main_config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEBZO_WERROR=ON -DKEBZO_BENCH=OFF)
# What the demo needs: the host, the decoder module, the demo module and, through its data, the asset tools.
demo_targets=(kebzo image_tool demo)

# KEBZO_OFFLINE=1 (set by .ci/run) configures and builds inside a network namespace with no network, so that
# every such build proves that building never downloads anything.
offline=()
if [ "${KEBZO_OFFLINE:-0}" = 1 ]; then
  offline=(unshare -n)
fi

configure() {  # configure <dir> [cmake args...]
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    "${offline[@]}" cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  else
    "${offline[@]}" cmake -S . -B "$dir" "$@" >/dev/null
  fi
}

build() {  # build <dir> [targets...]
  local dir=$1; shift
  if [ $# -gt 0 ]; then
    "${offline[@]}" cmake --build "$dir" -j "$jobs" --target "$@"
  else
    "${offline[@]}" cmake --build "$dir" -j "$jobs"
  fi
}

have_display() {
  [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || return 1
  command -v xdpyinfo >/dev/null 2>&1 && [ -n "${DISPLAY:-}" ] && { xdpyinfo >/dev/null 2>&1 || return 1; }
  return 0
}

cmd=${1:-help}
shift || true
case "$cmd" in
  demo)
    deps demo
    configure build "${main_config[@]}"
    build build "${demo_targets[@]}"
    game=build/games/demo
    [ -f "$game/prog.dll" ] || game=build/games/minimal
    cd "$game"
    if have_display && [ "${KEBZO_HEADLESS:-0}" != 1 ]; then
      exec "$root/build/bin/kebzo" "$@"
    else
      echo "No display found: running the demo headless."
      args=(--headless --frames 600 --screenshot "$root/build/demo-screenshot.png" --audio-out "$root/build/demo-audio.wav")
      [ -f demo-input.txt ] && args+=(--input demo-input.txt)
      "$root/build/bin/kebzo" "${args[@]}" "$@"
      echo "Screenshot: $root/build/demo-screenshot.png"
      echo "Audio capture: $root/build/demo-audio.wav"
    fi
    ;;
  test)
    deps test
    configure build "${main_config[@]}"
    build build
    ctest --test-dir build --output-on-failure -j "$jobs" "$@"
    ;;
  test-nosdl)
    deps test
    configure build-nosdl -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEBZO_WERROR=ON -DKEBZO_BACKEND_SDL=OFF -DKEBZO_BENCH=OFF
    # Only what a build without SDL2 can change: the program and the tests labelled "nosdl" (the backend
    # table, the command line, start-up and the program end to end); the rest is the same code as build/'s.
    build build-nosdl kebzo image_tool kbz_nosdl_tests
    if ldd build-nosdl/bin/kebzo | grep -q 'libSDL2[-.]'; then
      echo "kebzo links SDL2 in a build without the SDL2 backend" >&2
      exit 1
    fi
    ctest --test-dir build-nosdl --output-on-failure -j "$jobs" -L nosdl "$@"
    ;;
  test-asan)
    deps asan
    configure build-asan -DCMAKE_BUILD_TYPE=Debug -DKEBZO_WERROR=ON -DKEBZO_BENCH=OFF -DKEBZO_SANITIZE=address,undefined
    build build-asan
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --test-dir build-asan --output-on-failure -j "$jobs" "$@"
    ;;
  test-tsan)
    deps tsan
    configure build-tsan -DCMAKE_BUILD_TYPE=Debug -DKEBZO_WERROR=ON -DKEBZO_BENCH=OFF -DKEBZO_SANITIZE=thread
    build build-tsan kbz_tsan_tests
    TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L 'audio|sanitizer-control' "$@"
    ;;
  soak)
    deps
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    build build kebzo image_tool demo demo_data
    bash scripts/soak.sh "$@"
    ;;
  fuzz-ci)
    deps fuzz
    bash scripts/fuzz.sh -c "$@"
    ;;
  check-sdk)
    deps sdk
    tmp=$(mktemp -d)
    printf '#include <kebzo/kebzo.h>\nint main(void) { return 0; }\n' > "$tmp/sdk.c"
    cp "$tmp/sdk.c" "$tmp/sdk.cpp"
    for bits in -m32 -m64; do
      gcc -std=c11 -Wall -Wextra -Werror -pedantic $bits -Iinclude -c "$tmp/sdk.c" -o "$tmp/c.o"
      g++ -std=c++20 -Wall -Wextra -Werror $bits -Iinclude -c "$tmp/sdk.cpp" -o "$tmp/cpp.o"
    done
    rm -rf "$tmp"
    echo "SDK headers: layouts checked for 32-bit and 64-bit targets"
    ;;
  check-windows)
    deps check-windows
    bash scripts/check-windows-headers.sh
    ;;
  check-core)
    bash scripts/check-core.sh
    ;;
  windows)
    deps windows
    # The Linux build: its tools make the demo's data and the test fixtures of the Windows builds, and its
    # demo run is the cross-check's reference.
    configure build "${main_config[@]}"
    build build kebzo image_tool demo demo_data kebzo_font_maker kebzo_image_maker demo_synth demo_paint kbz_fuzz_seeds \
      kebzo_icon_maker
    # The i686 build is compiled and linked only (no 32-bit program runs here), so it leaves out the tests:
    # it builds what a player or a module author gets (the program, the modules, the examples).
    for arch in x86_64:build-win64:ON i686:build-win32:OFF; do
      IFS=: read -r triple dir tests <<< "$arch"
      configure "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$triple-w64-mingw32.cmake \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEBZO_WERROR=ON -DKEBZO_TESTS=$tests -DKEBZO_NATIVE_BUILD_DIR="$root/build"
      build "$dir"
    done
    # Only 64-bit Windows programs run here (no 32-bit code can run on these machines).
    status=0
    ctest --test-dir build-win64 --output-on-failure -j "$jobs" "$@" || status=1
    bash scripts/windows-crosscheck.sh build build-win64 || status=1
    WINEPREFIX="$root/build-win64/wineprefix" "$(command -v wineserver || echo /usr/lib/wine/wineserver)" -k || true
    exit $status
    ;;
  web)
    deps web
    # The Linux build's tools make the demo's data (cmake/native_tools.cmake).
    configure build "${main_config[@]}"
    build build kebzo_font_maker kebzo_image_maker demo_synth demo_paint
    # emcc's JavaScript optimizer needs Debian's node modules (acorn).
    export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
    configure build-web -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/emscripten.cmake -DCMAKE_BUILD_TYPE=Release \
      -DKEBZO_WERROR=ON -DKEBZO_NATIVE_BUILD_DIR="$root/build"
    build build-web
    echo "The page: $root/build-web/page/ (serve it, e.g. node scripts/web/serve.mjs build-web/page)"
    ;;
  web-sdk)
    "$0" web
    # The Linux SDK installed beside the web SDK gives a web build the asset tools.
    build build kebzo image_tool kebzo_font_maker kebzo_image_maker
    bash scripts/web-sdk-check.sh build-web build
    ;;
  package-windows)
    # Builds first when the Windows builds are missing (./kebzo.sh windows builds and tests them).
    [ -f build-win64/bin/kebzo.exe ] && [ -f build-win32/bin/kebzo.exe ] || "$0" windows
    version=$(sed -n 's/^project(kebzo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
    mkdir -p out
    for arch in x86_64:build-win64:win64 i686:build-win32:win32; do
      IFS=: read -r triple dir name <<< "$arch"
      stage=$(mktemp -d)
      cmake --install "$dir" --prefix "$stage/kebzo-$version-$name" >/dev/null
      # Stripped programs and modules; their debug information in a symbols zip of its own.
      bash scripts/split-debug.sh "$triple" "$stage/kebzo-$version-$name" "$stage/symbols/kebzo-$version-$name"
      rm -f "out/kebzo-$version-$name.zip" "out/kebzo-$version-$name-symbols.zip"
      (cd "$stage" && zip -qr "$root/out/kebzo-$version-$name.zip" "kebzo-$version-$name")
      (cd "$stage/symbols" && zip -qr "$root/out/kebzo-$version-$name-symbols.zip" "kebzo-$version-$name")
      rm -rf "$stage"
      # The packaged SDK builds an outside module, from the unzipped folder and not the build tree.
      check=$(mktemp -d)
      (cd "$check" && unzip -q "$root/out/kebzo-$version-$name.zip" && unzip -q "$root/out/kebzo-$version-$name-symbols.zip" -d symbols)
      unpacked="$check/kebzo-$version-$name"
      sdk="$unpacked/sdk"
      cmake -S "$sdk/template" -B "$check/game" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$sdk/cmake/toolchains/$triple-w64-mingw32.cmake" -DKebzo_DIR="$sdk/lib/cmake/Kebzo" >/dev/null
      cmake --build "$check/game" >/dev/null
      [ -f "$check/game/game/prog.dll" ] || { echo "package-windows: the packaged SDK did not build prog.dll" >&2; exit 1; }
      # The stripped program's addresses resolve against its debug file.
      main=$("$triple-w64-mingw32-nm" "$check/symbols/kebzo-$version-$name/demo/kebzo.exe.debug" | sed -n 's/^\([0-9a-f]*\) T _\{0,1\}main$/\1/p')
      "$triple-w64-mingw32-addr2line" -e "$check/symbols/kebzo-$version-$name/demo/kebzo.exe.debug" "0x$main" | grep -q 'host/main.cpp:' ||
        { echo "package-windows: kebzo.exe.debug does not resolve main (0x$main)" >&2; exit 1; }
      if [ "$triple" = x86_64 ] && [ -f "$unpacked/demo/image_tool.dll" ]; then
        # The module built from the package runs in the packaged program, under Wine, and the template's own
        # test runs under ctest with no emulator given (the package finds Wine itself).
        (cd "$check/game/game" && "$root/scripts/wine-run.sh" --prefix "$root/build-win64/wineprefix" \
           "$unpacked/demo/kebzo.exe" --headless --frames 30 > "$check/run.out" 2>&1) ||
          { echo "package-windows: the module built from the package does not run:" >&2; tail -5 "$check/run.out" >&2; exit 1; }
        WINEPREFIX="$root/build-win64/wineprefix" WINEDEBUG=-all ctest --test-dir "$check/game" --output-on-failure >"$check/ctest.out" 2>&1 ||
          { echo "package-windows: the template's test does not pass under Wine:" >&2; tail -20 "$check/ctest.out" >&2; exit 1; }
        WINEPREFIX="$root/build-win64/wineprefix" "$(command -v wineserver || echo /usr/lib/wine/wineserver)" -k || true
      fi
      rm -rf "$check"
      echo "out/kebzo-$version-$name.zip ($(stat -c %s "out/kebzo-$version-$name.zip") bytes): the demo and the SDK; the SDK builds the template from the unzipped folder"
      echo "out/kebzo-$version-$name-symbols.zip ($(stat -c %s "out/kebzo-$version-$name-symbols.zip") bytes): the debug information"
    done
    ;;
  test-web)
    deps test test-web
    # The native references: the demo and the browser tests' module, in build/ as ./kebzo.sh test builds them.
    configure build "${main_config[@]}"
    build build "${demo_targets[@]}" web_probe
    [ -n "${KEBZO_WEB_PAGE:-}" ] || "$0" web
    # One file after the other (each starts its own browsers); extra arguments go to node's test runner.
    status=0
    for file in tests/web/*.test.mjs; do
      node --test "$@" "$file" || status=1
    done
    exit $status
    ;;
  package-web)
    deps test-web
    [ -n "${KEBZO_WEB_PAGE:-}" ] || "$0" web
    page=${KEBZO_WEB_PAGE:-build-web/page}
    version=$(sed -n 's/^project(kebzo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
    name=kebzo-$version-web
    stage=$(mktemp -d)
    mkdir -p "$stage/$name" out
    # The player's page without the test packs; the server and how to use it.
    cp -r "$page" "$stage/$name/demo"
    rm -rf "$stage/$name/demo/kbz-test"
    cp scripts/web/serve.mjs scripts/web/README.txt "$stage/$name/"
    # The web SDK (beside the demo, as the Windows packages have it): the web build's install, whose
    # share/kebzo/web/toolchain.cmake a game's build names (docs/web.md, "Your game in the browser").
    if [ -f build-web/cmake_install.cmake ]; then
      cmake --install build-web --prefix "$stage/install" >/dev/null
      [ -f "$stage/install/share/kebzo/web/toolchain.cmake" ] && mv "$stage/install" "$stage/$name/sdk"
    fi
    [ -d "$stage/$name/sdk" ] || echo "package-web: the web build installs no SDK: the package holds the demo and the server only"
    rm -f "out/$name.zip"
    (cd "$stage" && zip -qr "$root/out/$name.zip" "$name")
    rm -rf "$stage"
    # Unzipped and served by its own serve.mjs, the page runs the demo.
    KEBZO_WEB_ZIP="out/$name.zip" node --test tests/web/package.test.mjs
    echo "out/$name.zip ($(stat -c %s "out/$name.zip") bytes): the demo page, serve.mjs, README.txt and the web SDK"
    ;;
  bench)
    deps bench
    configure build-release -DCMAKE_BUILD_TYPE=Release -DKEBZO_TESTS=OFF
    build build-release
    bash bench/run.sh build-release "$@"
    ;;
  bench-windows)
    # The presentation and mixing benchmarks cross-built for x86_64 Windows (build-win64-bench/, with Google
    # Benchmark built from Debian's source package) and run under Wine next to the Linux build's.
    deps bench-windows
    # Both builds RelWithDebInfo (the Windows builds' type); only the two benchmarks are built.
    configure build "${main_config[@]}" -DKEBZO_BENCH=ON
    build build bench_video bench_audio_mix
    configure build-win64-bench -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEBZO_WERROR=ON -DKEBZO_TESTS=OFF -DKEBZO_BENCH=ON \
      -DKEBZO_NATIVE_BUILD_DIR="$root/build"
    build build-win64-bench bench_video bench_audio_mix
    bash scripts/bench-windows.sh build build-win64-bench build-win64-bench/figures
    tail -n +1 build-win64-bench/figures/*.txt
    ;;
  format)
    # Our own sources only: third_party/ keeps its upstream layout.
    git ls-files '*.c' '*.h' '*.cpp' ':!third_party/' | xargs clang-format -i
    ;;
  *)
    sed -n '2,/^set -e/p' "$0" | grep '^#'
    ;;
esac
