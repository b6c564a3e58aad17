#!/usr/bin/env bash
# Moves the debug information out of a Windows package's programs and modules (./kebzo.sh package-windows):
#   scripts/split-debug.sh TRIPLE PACKAGE_DIR SYMBOLS_DIR
# Every .exe and .dll under PACKAGE_DIR is stripped; its debug information goes to SYMBOLS_DIR under the same
# relative path with ".debug" added, and the stripped file names it (--add-gnu-debuglink, with its CRC), so
# that `addr2line -e kebzo.exe` finds kebzo.exe.debug when it lies beside, and `addr2line -e kebzo.exe.debug`
# resolves a crash report's addresses on its own: the sections keep their addresses.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: split-debug.sh TRIPLE PACKAGE_DIR SYMBOLS_DIR" >&2; exit 2; }
triple=$1
package=$(cd "$2" && pwd)
mkdir -p "$3"
symbols=$(cd "$3" && pwd)
objcopy=$triple-w64-mingw32-objcopy
strip=$triple-w64-mingw32-strip
command -v "$objcopy" >/dev/null || { echo "split-debug.sh: $objcopy not found" >&2; exit 1; }
(cd "$package" && find . -type f \( -name '*.exe' -o -name '*.dll' \) | sort) | while read -r file; do
  file=${file#./}
  debug="$symbols/$file.debug"
  mkdir -p "$(dirname "$debug")"
  "$objcopy" --only-keep-debug "$package/$file" "$debug"
  "$strip" --strip-all "$package/$file"
  # The link holds the file name only; objcopy reads the file from where it lies to take its CRC.
  "$objcopy" --add-gnu-debuglink="$debug" "$package/$file"
done
