#!/usr/bin/env bash
# The web SDK checked from an install prefix, as a game developer uses it:
#   scripts/web-sdk-check.sh <web build folder> [<Linux build folder>]
# Installs the web build to <build>/sdk-check/prefix, builds the installed template (share/kebzo/template) with the
# installed toolchain file into <build>/sdk-check/template, with its page (kebzo_add_web_page()), then checks:
#   - the page folder holds index.html, kebzo.js, kebzo.wasm, game.data, game.data.js, the pack lists prog.dll
#     and image_tool.dll under /game, and the program files are the installed ones;
#   - the template's own ctest (kebzo_add_headless_test(): its game folder in the page's deterministic mode under
#     node) passes;
#   - the packed page itself runs in node (run_page.mjs --page, 120 frames, a screenshot) and exits 0, so its
#     side module loaded and ran;
#   - a copy of the template with a C++ source and a DATA_DIR builds a page whose pack holds the data folder's
#     files (nested ones too) beside prog.dll, and runs;
#   - with a Linux build given: its install into the same prefix leaves the web SDK whole, and a font made at
#     build time by the Linux SDK's tools (kebzo_make_font() in the web build) lands in the page's pack.
# Prints the page folder. Needs a finished web build (./kebzo.sh web).
set -euo pipefail
build=$(cd "${1:?usage: web-sdk-check.sh <web build folder> [<Linux build folder>]}" && pwd)
native=${2:-}
work=$build/sdk-check
prefix=$work/prefix
rm -rf "$work"
mkdir -p "$work"

fail() {
  echo "web-sdk-check: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log"
web=$prefix/share/kebzo/web
for f in toolchain.cmake emscripten.cmake KebzoConfig.cmake KebzoConfigVersion.cmake run_page.mjs image_tool.dll \
  page/index.html page/kebzo.js page/kebzo.wasm; do
  [ -f "$web/$f" ] || fail "the install has no share/kebzo/web/$f"
done
[ -f "$prefix/include/kebzo/kebzo.h" ] || fail "the install has no include/kebzo/kebzo.h"
[ -f "$prefix/share/kebzo/template/CMakeLists.txt" ] || fail "the install has no template"

# The template from the prefix, nothing of the source or build tree: only the toolchain file is named.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
cmake -S "$prefix/share/kebzo/template" -B "$work/template" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$web/toolchain.cmake" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configuring the template failed"; }
cmake --build "$work/template" -j "${KEBZO_JOBS:-2}" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; fail "building the template failed"; }

page=$work/template/game_page
for f in index.html kebzo.js kebzo.wasm game.data game.data.js; do
  [ -s "$page/$f" ] || fail "the page folder $page has no $f"
done
for f in index.html kebzo.js kebzo.wasm; do
  cmp -s "$page/$f" "$web/page/$f" || fail "$page/$f is not the installed one"
done
for f in prog.dll image_tool.dll; do
  grep -q "\"/game/$f\"" "$page/game.data.js" || fail "the pack has no /game/$f"
done
# A WebAssembly side module: the magic number, then the dylink section first.
[ "$(head -c 4 "$work/template/game/prog.dll" | od -An -tx1 | tr -d ' ')" = 0061736d ] ||
  fail "prog.dll is not WebAssembly"
grep -q dylink "$work/template/game/prog.dll" || fail "prog.dll is no side module (no dylink section)"

ctest --test-dir "$work/template" --output-on-failure >"$work/ctest.log" 2>&1 ||
  { cat "$work/ctest.log"; fail "the template's ctest failed"; }

node "$web/run_page.mjs" --page "$page" --keep "$work/page-run" -- --frames 120 --screenshot shot.png \
  >"$work/page-run.log" 2>&1 || { cat "$work/page-run.log"; fail "the page's program did not run the template"; }
[ "$(head -c 8 "$work/page-run/shot.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
  fail "the page run wrote no screenshot"

# A game's own files: a copy of the installed template with a C++ source beside its C one and a data folder
# packed into its page.
src=$work/game-src
cp -r "$prefix/share/kebzo/template" "$src"
mkdir -p "$src/data/sub"
printf 'hello\n' >"$src/data/hello.txt"
printf 'nested\n' >"$src/data/sub/nested.txt"
printf 'extern "C" int game_cxx_part(int x) { return x + 1; }\n' >"$src/part.cpp"
sed -i 's/^kebzo_add_module(game game.c)$/kebzo_add_module(game game.c part.cpp)/' "$src/CMakeLists.txt"
grep -q 'part.cpp' "$src/CMakeLists.txt" || fail "the template's kebzo_add_module() line has changed; update this check"
echo 'kebzo_add_web_page(data_page MODULE game DATA_DIR data OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pages/data)' \
  >>"$src/CMakeLists.txt"
if [ -n "$native" ]; then
  # Both SDKs in one prefix: the Linux install must not replace a file of the web SDK's.
  (cd "$web" && find . -type f -exec sha256sum {} +) >"$work/web-sums"
  cmake --install "$native" --prefix "$prefix" >>"$work/install.log"
  (cd "$web" && sha256sum --quiet -c "$work/web-sums") || fail "installing the Linux SDK changed the web SDK"
  [ -x "$prefix/bin/kebzo_font_maker" ] || fail "the Linux install has no kebzo_font_maker"
  cat >>"$src/CMakeLists.txt" <<'CMAKE'
kebzo_make_font(game_font OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR}/game SIZE 16 NAME sans16)
add_dependencies(game game_font)
kebzo_add_web_page(font_page MODULE game OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pages/font DEPENDS game_font)
CMAKE
fi
cmake -S "$src" -B "$work/game" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$web/toolchain.cmake" >"$work/game-configure.log" 2>&1 ||
  { cat "$work/game-configure.log"; fail "configuring the game with a data folder failed"; }
cmake --build "$work/game" -j "${KEBZO_JOBS:-2}" >"$work/game-build.log" 2>&1 ||
  { cat "$work/game-build.log"; fail "building the game with a data folder failed"; }
for f in prog.dll image_tool.dll hello.txt sub/nested.txt; do
  grep -q "\"/game/$f\"" "$work/game/pages/data/game.data.js" || fail "the data page's pack has no /game/$f"
done
node "$web/run_page.mjs" --page "$work/game/pages/data" -- --frames 30 >"$work/data-run.log" 2>&1 ||
  { cat "$work/data-run.log"; fail "the data page did not run"; }
if [ -n "$native" ]; then
  for f in sans16.kft sans16.png sans16.txt; do
    grep -q "\"/game/$f\"" "$work/game/pages/font/game.data.js" || fail "the font page's pack has no /game/$f"
  done
fi

echo "web-sdk-check: passed; the template's page: $page"
