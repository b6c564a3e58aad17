# Settings of the Windows build (mingw-w64, see cmake/toolchains/ and docs/windows.md).
include_guard(GLOBAL)

# The program and every module carry their compiler runtime inside: a DLL that needs libgcc_s_*.dll,
# libstdc++-6.dll or libwinpthread-1.dll beside it fails to load with nothing but "missing file". -static
# also makes the link take zlib's static library. The system's own DLLs (kernel32, user32, msvcrt, ...) are
# linked as usual.
add_link_options(-static -static-libgcc -static-libstdc++)

# 32-bit x86: the compiler's default is x87 arithmetic without SSE2. The vector code needs SSE2, and x87's
# extended precision would give other float results than the 64-bit build: all code is compiled for SSE2
# arithmetic, so both Windows builds (and the Linux one) compute the same numbers. Every x86 processor since
# 2001 has SSE2, and current Windows requires it.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
  add_compile_options(-msse2 -mfpmath=sse)
endif()

# zlib from the mingw-w64 sysroot, as a static library.
set(ZLIB_USE_STATIC_LIBS ON)

# The tests run under Wine's 64-bit loader, in a Wine prefix of the build's own (scripts/wine-run.sh). No
# 32-bit program can run on the build machines: the i686 build is compiled and linked, not run.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64" AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh --prefix ${CMAKE_BINARY_DIR}/wineprefix)
endif()

# kebzo.exe's resources (icon, manifest, version information: host/CMakeLists.txt) are compiled by windres.
enable_language(RC)
