# The KEBZO web SDK's toolchain file (installed as <prefix>/share/kebzo/web/toolchain.cmake): emscripten with the
# settings the host's own web build uses (emscripten.cmake beside it), and find_package(Kebzo) pointed at the web
# SDK's package beside it, since emscripten's platform file looks for packages only inside its own sysroot.
#   cmake -S <game> -B <build> -DCMAKE_TOOLCHAIN_FILE=<prefix>/share/kebzo/web/toolchain.cmake
include("${CMAKE_CURRENT_LIST_DIR}/emscripten.cmake")
set(Kebzo_DIR "${CMAKE_CURRENT_LIST_DIR}" CACHE PATH "The KEBZO web SDK's CMake package")
# emcc's JavaScript optimizer loads Debian's acorn module through NODE_PATH. Linking a side module does not run it,
# so a game's build needs nothing more; a configure check that links a program does.
if(NOT DEFINED ENV{NODE_PATH} AND EXISTS /usr/share/nodejs/acorn)
  set(ENV{NODE_PATH} /usr/share/nodejs)
endif()
