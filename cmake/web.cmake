# Settings of the web build (emscripten, see docs/web.md): the program as a WebAssembly main module that loads
# prog.dll and image_tool.dll as side modules at run time through dlopen, every library built from third_party/
# (emscripten's ports would be downloaded), and no C++ exceptions (nothing of ours relies on catching them).
include_guard(GLOBAL)

# emscripten's platform file calls the processor x86; WebAssembly runs none of the x86 vector code (the
# blitters', conversions' and mixer's scalar forms are used, cpu_features reports scalar).
set(CMAKE_SYSTEM_PROCESSOR wasm32)

# The program targets WebAssembly with its 128-bit SIMD extension (every current browser runs it): like a processor
# with packed-integer vectors, it gets the full blitter set (render/processor.cpp), as every x86 processor of the
# native builds does. Only our C++ code: the C libraries of third_party/ keep plain WebAssembly, so that their
# arithmetic (the Ogg Vorbis decoder's in particular) is compiled as before.
string(APPEND CMAKE_CXX_FLAGS " -msimd128")

# Modules are side modules: the platform file of CMake says a browser has no shared libraries; ours are loaded by
# the program's own dynamic loader.
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS TRUE)
foreach(_lang C CXX)
  set(CMAKE_SHARED_MODULE_CREATE_${_lang}_FLAGS "-sSIDE_MODULE=1")
  set(CMAKE_SHARED_LIBRARY_CREATE_${_lang}_FLAGS "-sSIDE_MODULE=1")
endforeach()

# Code linked into a main or side module is position independent, the program's libraries included.
add_compile_options(-fPIC)
# Release-like by default: -O2 with no debug information (a browser does not read DWARF, and it would multiply
# the download).
set(KBZ_WEB_OPT -O2)
add_compile_options(${KBZ_WEB_OPT})
add_link_options(${KBZ_WEB_OPT})

# The side modules' link: they import what they use of the C library and the host from the main module.
set(KBZ_WEB_SIDE_LINK -sSIDE_MODULE=1)

# zlib for the screenshot's PNG encoder and the asset libraries (find_package(ZLIB) looks for a system one).
set(KBZ_WEB 1)
