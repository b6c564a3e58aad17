#!/usr/bin/env bash
# Keeps the platform contracts fit for a Windows backend, whose files include <windows.h> (and the sound and
# display headers) before ours: every platform/*.h header and every header of what the backends share
# (platform/common/*.h) must compile after them with the 64-bit and 32-bit mingw-w64 compilers, alone and
# all together, without a warning; no name in those headers (or in the project headers they include) may be
# a macro of the Windows headers, since such a macro renames a method or a constant silently instead of
# failing the build (MessageBox becomes MessageBoxA, for example); and the numbers of platform/codes.h must
# be the system's own, which modules and the log lines rely on.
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
for h in platform/*.h platform/common/*.h; do
  skip=0
  for x in "${excluded[@]+"${excluded[@]}"}"; do [ "$h" = "$x" ] && skip=1; done
  [ "$skip" = 1 ] || headers+=("$h")
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# Each name of platform/codes.h (in kbz::platform) with the system headers' macro of the same number.
values=(
  Msg::Create=WM_CREATE Msg::Destroy=WM_DESTROY Msg::Move=WM_MOVE Msg::Size=WM_SIZE Msg::Activate=WM_ACTIVATE
  Msg::Close=WM_CLOSE Msg::Quit=WM_QUIT Msg::EraseBackground=WM_ERASEBKGND Msg::SetCursor=WM_SETCURSOR
  Msg::SetIcon=WM_SETICON Msg::KeyDown=WM_KEYDOWN Msg::KeyUp=WM_KEYUP Msg::Char=WM_CHAR
  Msg::SysKeyDown=WM_SYSKEYDOWN Msg::SysKeyUp=WM_SYSKEYUP Msg::SysCommand=WM_SYSCOMMAND
  Msg::MouseMove=WM_MOUSEMOVE Msg::LeftButtonDown=WM_LBUTTONDOWN Msg::LeftButtonUp=WM_LBUTTONUP
  Msg::RightButtonDown=WM_RBUTTONDOWN Msg::RightButtonUp=WM_RBUTTONUP Msg::MiddleButtonDown=WM_MBUTTONDOWN
  Msg::MiddleButtonUp=WM_MBUTTONUP Msg::MouseWheel=WM_MOUSEWHEEL
  Msg::MouseHorizontalWheel=WM_MOUSEHWHEEL Icon::Small=ICON_SMALL Icon::Big=ICON_BIG SizeKind::Restored=SIZE_RESTORED
  SizeKind::Minimized=SIZE_MINIMIZED SizeKind::Maximized=SIZE_MAXIMIZED SizeKind::MaxShow=SIZE_MAXSHOW
  SizeKind::MaxHide=SIZE_MAXHIDE Activation::Inactive=WA_INACTIVE Activation::Active=WA_ACTIVE
  Activation::ClickActive=WA_CLICKACTIVE SysCommand::Size=SC_SIZE SysCommand::Move=SC_MOVE
  SysCommand::Minimize=SC_MINIMIZE SysCommand::Maximize=SC_MAXIMIZE SysCommand::Close=SC_CLOSE
  SysCommand::MonitorPower=SC_MONITORPOWER Ok=S_OK Error::NotImplemented=E_NOTIMPL
  Error::NoInterface=E_NOINTERFACE Error::Fail=E_FAIL Error::OutOfMemory=E_OUTOFMEMORY
  Error::InvalidArg=E_INVALIDARG DisplayError::Generic=DDERR_GENERIC DisplayError::InvalidMode=DDERR_INVALIDMODE
  DisplayError::UnsupportedMode=DDERR_UNSUPPORTEDMODE DisplayError::NoExclusiveMode=DDERR_NOEXCLUSIVEMODE
  DisplayError::SurfaceBusy=DDERR_SURFACEBUSY DisplayError::SurfaceLost=DDERR_SURFACELOST
  DisplayError::WrongMode=DDERR_WRONGMODE DisplayError::InvalidParams=DDERR_INVALIDPARAMS
  DisplayError::NoCooperativeLevelSet=DDERR_NOCOOPERATIVELEVELSET DisplayError::NotLocked=DDERR_NOTLOCKED
  SoundError::Unsupported=DSERR_UNSUPPORTED SoundError::NoInterface=DSERR_NOINTERFACE
  SoundError::OutOfMemory=DSERR_OUTOFMEMORY SoundError::InvalidParam=DSERR_INVALIDPARAM
  SoundError::Allocated=DSERR_ALLOCATED SoundError::ControlUnavailable=DSERR_CONTROLUNAVAIL
  SoundError::InvalidCall=DSERR_INVALIDCALL SoundError::PriorityNeeded=DSERR_PRIOLEVELNEEDED
  SoundError::BadFormat=DSERR_BADFORMAT SoundError::NoDriver=DSERR_NODRIVER
  SoundError::BufferLost=DSERR_BUFFERLOST
)

# 1. Each header alone after <windows.h>, then all of them after every system header, with the numbers
# of platform/codes.h compared to the system's.
# <windows.h> comes through a header of its own, precompiled once per compiler with the same flags: the
# compiler reads the precompiled form in place of the text, which is the same code, and each header's test
# then costs a fraction of a second instead of parsing the Windows headers anew.
mkdir -p "$tmp/win"
printf '#include <windows.h>\n' > "$tmp/win/kbz_windows.h"
n=0
for h in "${headers[@]}"; do
  n=$((n + 1))
  printf '#include "kbz_windows.h"\n#include "%s"\n' "$h" > "$tmp/one$n.cpp"
done
{
  for s in "${system_headers[@]}"; do printf '#include <%s>\n' "$s"; done
  for h in "${headers[@]}"; do printf '#include "%s"\n' "$h"; done
  printf '#include "platform/codes.h"\n'
  printf 'constexpr bool Same(uint64_t ours, long long theirs) { return ours == static_cast<uint32_t>(theirs); }\n'
  # The backends' own messages stay in the application range, where no system message lies.
  printf 'static_assert(kbz::platform::Msg::PadConnected >= WM_APP && kbz::platform::Msg::PadAxis < 0xC000, "pad messages");\n'
  for v in "${values[@]}"; do
    printf 'static_assert(Same(kbz::platform::%s, %s), "platform::%s is not %s");\n' \
      "${v%%=*}" "${v#*=}" "${v%%=*}" "${v#*=}"
  done
} > "$tmp/all.cpp"

# One compiler's compiles: the report into $tmp/report-<cxx>, the number of failures into $tmp/failures-<cxx>.
compile_checks() {
  local cxx=$1 n=0 h f=0 report="$tmp/report-$1" out="$tmp/out-$1.txt"
  : > "$report"
  mkdir -p "$tmp/pch-$cxx"
  "$cxx" "${flags[@]}" -x c++-header "$tmp/win/kbz_windows.h" -o "$tmp/pch-$cxx/kbz_windows.h.gch" >> "$report" 2>&1 ||
    f=$((f + 1))
  for h in "${headers[@]}"; do
    n=$((n + 1))
    if ! "$cxx" "${flags[@]}" -I"$tmp/pch-$cxx" -I"$tmp/win" -fsyntax-only "$tmp/one$n.cpp" > "$out" 2>&1; then
      echo "check-windows: $h does not compile after <windows.h> ($cxx):"
      sed "s|$tmp/one$n.cpp|<test of $h>|" "$out"
      f=$((f + 1))
    fi >> "$report"
  done
  if ! "$cxx" "${flags[@]}" -fsyntax-only "$tmp/all.cpp" > "$out" 2>&1; then
    echo "check-windows: platform/*.h and platform/common/*.h together after ${system_headers[*]}," \
      "with codes.h's numbers checked ($cxx):"
    sed "s|$tmp/all.cpp|<test of all headers>|" "$out"
    f=$((f + 1))
  fi >> "$report"
  echo "$f" > "$tmp/failures-$cxx"
}
# The two compilers at once (one process each), their reports then printed in the same order as ever.
pids=()
for cxx in "${compilers[@]}"; do
  compile_checks "$cxx" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done
for cxx in "${compilers[@]}"; do
  cat "$tmp/report-$cxx"
  failures=$((failures + $(cat "$tmp/failures-$cxx" 2>/dev/null || echo 1)))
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
echo "check-windows: ${#headers[@]} platform/*.h and platform/common/*.h headers compile after <windows.h>" \
  "with x86_64 and i686 mingw-w64, use no Windows macro name ($(wc -l < "$tmp/scanned.txt") headers scanned), and" \
  "${#values[@]} codes equal the system's"
