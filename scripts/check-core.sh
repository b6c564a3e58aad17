#!/usr/bin/env bash
# Keeps the portable core portable: nothing under host/, video/, render/, resources/ or audio/ may name SDL,
# load libraries or start threads by the system's own calls, include a system header of a window, sound or
# process system, or test which operating system it is built for. All of that belongs in platform/.
# And keeps the layers: no file includes a header of a layer above its own, and nothing outside a backend
# includes that backend's headers (the list of tests that may, below).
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
# The layers: nothing includes a header of a layer above its own (or of a side-by-side folder of its own
# layer), and nothing outside a backend's folder includes that backend's headers.
#   0 base/       the log and the numeric conversions
#   1 platform/   contracts (platform/*), then common/, then the backends (headless/ sdl/ win32/ web/), then the
#                 backend table (platform/backend_table.cpp), each step may include those before it
#   2 render/
#   3 video/  resources/  audio/   (side by side: none includes another)
#   4 host/
# tests/, tools/, examples/, bench/ and fuzz/ sit above everything, but they too keep out of a backend's headers
# unless they test that backend (the list below).
backend_users=(
  tests/audio/audio_fixture.h            # the mixer's tests run on the headless sound device
  tests/host/command_line_test.cpp       # checks the headless options the command line gives
  tests/host/headless_clock_test.cpp     # tests the headless clock
  tests/host/window_icon_test.cpp        # reads the icon the headless window keeps
  tests/input/cursor_test.cpp            # reads the cursor the headless cursors keep
  tests/input/window_proc_test.cpp       # drives the headless window
  tests/input/sdl_input_test.cpp         # tests the SDL2 backend's input
  tests/video/display_geometry_test.cpp  # tests the SDL2 backend's display geometry
  tests/video/display_platform_test.cpp  # tests the headless backend's display
  tests/win32/display_test.cpp           # the Win32 backend's tests
  tests/win32/sound_test.cpp
  tests/win32/window_test.cpp
  fuzz/targets/fuzz_input_script.cpp     # fuzzes the headless --modes and --fault parsers too
)
layer_hits=$(
  git ls-files -- base platform render video resources audio host tests tools examples bench fuzz |
    grep -E '\.(c|cc|cpp|h|hpp|inl)$' | xargs -r grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
    awk -v users="${backend_users[*]}" '
      BEGIN { n = split(users, u, " "); for (i = 1; i <= n; i++) allowed[u[i]] = 1 }
      # The layer of a path, as a number (platform/ has steps), or -1 for what is outside the layers.
      function rank(p) {
        if (p ~ /^base\//) return 0
        if (p == "platform/backend_table.cpp") return 1.3
        if (p ~ /^platform\/(headless|sdl|win32|web)\//) return 1.2
        if (p ~ /^platform\/common\//) return 1.1
        if (p ~ /^platform\//) return 1
        if (p ~ /^render\//) return 2
        if (p ~ /^(video|resources|audio)\//) return 3
        if (p ~ /^host\//) return 4
        if (p ~ /^(tests|tools|examples|bench|fuzz)\//) return 9
        return -1
      }
      # Its folder: the backend for a backend, the first part of the path otherwise.
      function unit(p) {
        if (p ~ /^platform\/(headless|sdl|win32|web|common)\//) { split(p, q, "/"); return q[1] "/" q[2] }
        split(p, q, "/"); return q[1]
      }
      {
        file = $0; sub(/:.*/, "", file)
        line = $0; sub(/^[^:]*:/, "", line); num = line; sub(/:.*/, "", num); sub(/^[^:]*:/, "", line)
        header = line; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
        if (header !~ /\//) { dir = file; sub(/[^\/]*$/, "", dir); header = dir header }
        rf = rank(file); rh = rank(header)
        if (rf < 0 || rh < 0) next
        why = ""
        if (header ~ /^platform\/(headless|sdl|win32|web)\// && unit(header) != unit(file) &&
            file != "platform/backend_table.cpp" && !(file in allowed))
          why = "a backend header outside its backend"
        else if (rf < 9 && rh > rf)
          why = "a header of a layer above"
        else if (rf < 9 && rh == rf && unit(header) != unit(file))
          why = "a header of a folder beside it"
        if (why != "") printf "%s:%s: %s (%s)\n", file, num, header, why
      }'
)
if [ -n "$layer_hits" ]; then
  echo "check-core: includes against the layers (base <- platform <- render <- video, resources, audio <- host):"
  echo "$layer_hits"
  status=1
fi
[ "$status" = 0 ] && echo "check-core: host/ video/ render/ resources/ audio/ are free of platform code, and every include keeps to the layers"
exit $status
