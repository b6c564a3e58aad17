#!/usr/bin/env bash
# Keeps the platform contracts fit for a Windows backend, whose files include <windows.h> (and the sound and
# display headers) before ours: every platform/*.h header must compile after them with the 64-bit and 32-bit
# mingw-w64 compilers, alone and all together, without a warning; and no name in those headers (or in the
# project headers they include) may be a macro of the Windows headers, since such a macro renames a method or
# a constant silently instead of failing the build (MessageBox becomes MessageBoxA, for example).
# Exits non-zero and lists the errors when anything is wrong.
set -euo pipefail
cd "$(dirname "$0")/.."

compilers=(x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix)
flags=(-std=c++20 -Wall -Wextra -Werror -I. -Iinclude)
# What a Windows backend includes: the window system, then the sound, display and timer headers.
system_headers=(windows.h mmsystem.h ddraw.h dsound.h)
# No header is left out today. A header that only x86 or Linux code can ever include (an implementation
# detail, never a contract) would be named here with the reason.
excluded=()

for cxx in "${compilers[@]}"; do
  if ! command -v "$cxx" >/dev/null 2>&1; then
    echo "check-windows: $cxx not found (install mingw-w64: bash scripts/install-deps.sh)" >&2
    exit 1
  fi
done

headers=()
for h in platform/*.h; do
  skip=0
  for x in "${excluded[@]+"${excluded[@]}"}"; do [ "$h" = "$x" ] && skip=1; done
  [ "$skip" = 1 ] || headers+=("$h")
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# 1. Each header alone after <windows.h>, then all of them after every system header.
n=0
for h in "${headers[@]}"; do
  n=$((n + 1))
  printf '#include <windows.h>\n#include "%s"\n' "$h" > "$tmp/one$n.cpp"
done
{
  for s in "${system_headers[@]}"; do printf '#include <%s>\n' "$s"; done
  for h in "${headers[@]}"; do printf '#include "%s"\n' "$h"; done
} > "$tmp/all.cpp"

for cxx in "${compilers[@]}"; do
  n=0
  for h in "${headers[@]}"; do
    n=$((n + 1))
    if ! "$cxx" "${flags[@]}" -fsyntax-only "$tmp/one$n.cpp" > "$tmp/out.txt" 2>&1; then
      echo "check-windows: $h does not compile after <windows.h> ($cxx):"
      sed "s|$tmp/one$n.cpp|<test of $h>|" "$tmp/out.txt"
      failures=$((failures + 1))
    fi
  done
  if ! "$cxx" "${flags[@]}" -fsyntax-only "$tmp/all.cpp" > "$tmp/out.txt" 2>&1; then
    echo "check-windows: platform/*.h together do not compile after ${system_headers[*]} ($cxx):"
    sed "s|$tmp/all.cpp|<test of all headers>|" "$tmp/out.txt"
    failures=$((failures + 1))
  fi
done

# 2. No name of ours is a Windows macro. The macros counted are those the system headers add to what the
# standard headers we include define already (NULL, INT32_MAX and the like are no hazard).
grep -h '^#include <' "${headers[@]}" | sort -u > "$tmp/std.cpp" || true
{
  for s in "${system_headers[@]}"; do printf '#include <%s>\n' "$s"; done
  cat "$tmp/std.cpp"
} > "$tmp/sys.cpp"
macro_names() { "$1" -std=c++20 -E -dM "$2" | awk '{ sub(/\(.*/, "", $2); print $2 }'; }
for cxx in "${compilers[@]}"; do
  macro_names "$cxx" "$tmp/sys.cpp" >> "$tmp/sys-macros.txt"
  macro_names "$cxx" "$tmp/std.cpp" >> "$tmp/std-macros.txt"
done
sort -u "$tmp/sys-macros.txt" -o "$tmp/sys-macros.txt"
sort -u "$tmp/std-macros.txt" -o "$tmp/std-macros.txt"
comm -23 "$tmp/sys-macros.txt" "$tmp/std-macros.txt" > "$tmp/windows-macros.txt"

# The headers and the project headers they include, each once.
"${compilers[0]}" "${flags[@]}" -MM "$tmp/all.cpp" | tr -d '\\' | tr ' ' '\n' | grep -E '\.h$' |
  grep -vE '^/' | sort -u > "$tmp/scanned.txt"
while read -r f; do
  # The identifiers of the code: comments removed by the preprocessor (without expanding anything), then
  # string and character literals removed.
  "${compilers[0]}" -std=c++20 -fpreprocessed -dD -E -P -x c++ "$f" 2>/dev/null |
    sed -E 's/"([^"\\]|\\.)*"//g; s/'"'"'([^'"'"'\\]|\\.)*'"'"'//g' |
    grep -oE '\b[A-Za-z_][A-Za-z0-9_]*\b' | sort -u > "$tmp/ids.txt" || true
  hits=$(comm -12 "$tmp/ids.txt" "$tmp/windows-macros.txt" | tr '\n' ' ')
  if [ -n "$hits" ]; then
    echo "check-windows: $f uses names that the Windows headers define as macros: $hits"
    failures=$((failures + 1))
  fi
done < "$tmp/scanned.txt"

if [ "$failures" -ne 0 ]; then
  echo "check-windows: $failures problem(s) in the platform headers"
  exit 1
fi
echo "check-windows: ${#headers[@]} platform/*.h headers compile after <windows.h> with x86_64 and i686" \
  "mingw-w64 and use no Windows macro name ($(wc -l < "$tmp/scanned.txt") headers scanned)"
