# Cross-compiling for x86_64 Windows with Debian's mingw-w64 (the posix thread variant, which has std::thread).
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KEBZO_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${KEBZO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KEBZO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KEBZO_MINGW_TRIPLE}-windres)

# Libraries and headers come from the mingw-w64 sysroot only; programs (the build's own tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${KEBZO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
