# The web build's toolchain (docs/web.md): emscripten's own platform file, found beside emcc, with node as the
# emulator of its configure checks. Emscripten's default emulator command passes node a flag of older versions
# (--experimental-wasm-threads) that current node rejects, so every check that runs a program would fail.
find_program(KBZ_EMCC emcc REQUIRED)
get_filename_component(_kbz_emcc "${KBZ_EMCC}" REALPATH)
get_filename_component(_kbz_emscripten_root "${_kbz_emcc}" DIRECTORY)
find_program(KBZ_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${KBZ_NODE}" CACHE FILEPATH "Runs the configure checks' programs")
include("${_kbz_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")
# The platform file calls the processor x86, which would build the x86 vector code.
set(CMAKE_SYSTEM_PROCESSOR wasm32)
