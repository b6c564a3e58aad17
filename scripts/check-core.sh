#!/usr/bin/env bash
# Keeps the portable core portable: nothing under host/, video/, render/, resources/ or audio/ may name SDL,
# load libraries or start threads by the system's own calls, include a system header of a window, sound or
# process system, or test which operating system it is built for. All of that belongs in platform/.
# Exits non-zero and lists the lines when anything slipped in.
set -euo pipefail
cd "$(dirname "$0")/.."
core=(host video render resources audio)
rules=(
  'SDL:#include *[<"]SDL|\bSDL_[A-Za-z]'
  'library loading:\bdl(open|sym|close|error)\b|<dlfcn\.h>|\b(LoadLibrary(A|W|Ex[AW]?)?|FreeLibrary|GetProcAddress)\b'
  'threads:\bpthread_|<pthread\.h>|\bCreateThread\b'
  'system headers:#include *<(windows\.h|unistd\.h|signal\.h|sys/[a-z_]+\.h|mmsystem\.h|ddraw\.h|dsound\.h)>'
  'operating-system test:#(el)?if.*\b(_WIN32|_WIN64|__linux__|__unix__|__APPLE__|__MINGW32__|__MINGW64__|_MSC_VER|__CYGWIN__|__ANDROID__|__FreeBSD__)\b'
)
status=0
for rule in "${rules[@]}"; do
  what=${rule%%:*}
  pattern=${rule#*:}
  if hits=$(git ls-files -- "${core[@]}" | grep -E '\.(c|cc|cpp|h|hpp)$' | xargs -r grep -nE "$pattern"); then
    echo "check-core: $what in the core (move it behind a platform/ contract):"
    echo "$hits"
    status=1
  fi
done
[ "$status" = 0 ] && echo "check-core: host/ video/ render/ resources/ audio/ are free of platform code"
exit $status
