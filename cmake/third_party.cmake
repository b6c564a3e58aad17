# The third-party libraries kept in third_party/ (see third_party/README.md), built from their sources by one
# function for every target the tree builds: Linux, the mingw-w64 cross builds, the sanitizer and fuzz builds
# and later the web build. Nothing is downloaded and no configure script of theirs runs: the few headers their
# configure steps would write are written here.
#
#   kbz_third_party(<library> <target> [DEPENDS <targets>...] [DEFINITIONS <defs>...] [OPTIONS <flags>...])
#
# builds <library> (ogg, vorbisfile, zlib, png, jpeg or benchmark) as the static library <target>. DEPENDS
# names the targets it links (vorbisfile needs an ogg target, png a zlib target); DEFINITIONS and OPTIONS are
# added to its compilation. The build's sanitizer flags apply to these libraries as to our own code.
include_guard(GLOBAL)

set(KBZ_THIRD_PARTY_DIR "${CMAKE_CURRENT_LIST_DIR}/../third_party")
get_filename_component(KBZ_THIRD_PARTY_DIR "${KBZ_THIRD_PARTY_DIR}" ABSOLUTE)

function(kbz_third_party library target)
  cmake_parse_arguments(TP "" "" "DEPENDS;DEFINITIONS;OPTIONS" ${ARGN})
  set(_src "${KBZ_THIRD_PARTY_DIR}")
  # Headers written here, one folder per target (two targets may build the same library differently).
  set(_gen "${CMAKE_BINARY_DIR}/third_party/${target}")
  set(_public_includes)
  set(_private_includes)
  set(_lang C)

  if(library STREQUAL "ogg")
    set(_sources "${_src}/libogg/src/framing.c" "${_src}/libogg/src/bitwise.c")
    file(MAKE_DIRECTORY "${_gen}/ogg")
    # The one header libogg's configure step writes: its integer types, from <stdint.h>.
    string(CONCAT _types "#ifndef __CONFIG_TYPES_H__\n#define __CONFIG_TYPES_H__\n#include <stdint.h>\n"
           "typedef int16_t ogg_int16_t;\ntypedef uint16_t ogg_uint16_t;\ntypedef int32_t ogg_int32_t;\n"
           "typedef uint32_t ogg_uint32_t;\ntypedef int64_t ogg_int64_t;\ntypedef uint64_t ogg_uint64_t;\n#endif\n")
    file(CONFIGURE OUTPUT "${_gen}/ogg/config_types.h" CONTENT "${_types}")
    set(_public_includes "${_src}/libogg/include" "${_gen}")
  elseif(library STREQUAL "vorbisfile")
    # The decoder and the parts of the encoder the library holds (libvorbis without vorbisenc), and vorbisfile.
    set(_sources mdct.c smallft.c block.c envelope.c window.c lsp.c lpc.c analysis.c synthesis.c psy.c info.c
                 floor1.c floor0.c res0.c mapping0.c registry.c codebook.c sharedbook.c lookup.c bitrate.c
                 vorbisfile.c)
    list(TRANSFORM _sources PREPEND "${_src}/libvorbis/lib/")
    set(_public_includes "${_src}/libvorbis/include")
    set(_private_includes "${_src}/libvorbis/lib")
  elseif(library STREQUAL "zlib")
    set(_sources adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c infback.c inffast.c
                 inflate.c inftrees.c trees.c uncompr.c zutil.c)
    list(TRANSFORM _sources PREPEND "${_src}/zlib/")
    # zconf.h as zlib's own CMake writes it: no symbol prefix; <unistd.h> on every system we build for.
    set(Z_PREFIX OFF)
    set(Z_HAVE_UNISTD_H ON)
    configure_file("${_src}/zlib/zconf.h.cmakein" "${_gen}/zconf.h" @ONLY)
    set(_public_includes "${_gen}" "${_src}/zlib")
  elseif(library STREQUAL "png")
    set(_sources png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c pngrutil.c pngset.c
                 pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c)
    list(TRANSFORM _sources PREPEND "${_src}/libpng/")
    # The default configuration libpng ships, and portable C only (no SIMD filter code of any processor).
    configure_file("${_src}/libpng/pnglibconf.h.prebuilt" "${_gen}/pnglibconf.h" COPYONLY)
    list(APPEND TP_DEFINITIONS PNG_ARM_NEON_OPT=0 PNG_MIPS_MSA_OPT=0 PNG_POWERPC_VSX_OPT=0 PNG_INTEL_SSE_OPT=0)
    set(_public_includes "${_gen}" "${_src}/libpng")
  elseif(library STREQUAL "jpeg")
    # libjpeg's API (8-bit samples, arithmetic coding, memory source and destination) in portable C: the
    # SIMD routines need nasm and a processor of their own, jsimd_none.c stands in for them.
    set(_sources jcapimin.c jcapistd.c jccoefct.c jccolor.c jcdctmgr.c jchuff.c jcicc.c jcinit.c jcmainct.c
                 jcmarker.c jcmaster.c jcomapi.c jcparam.c jcphuff.c jcprepct.c jcsample.c jctrans.c jdapimin.c
                 jdapistd.c jdatadst.c jdatasrc.c jdcoefct.c jdcolor.c jddctmgr.c jdhuff.c jdicc.c jdinput.c
                 jdmainct.c jdmarker.c jdmaster.c jdmerge.c jdphuff.c jdpostct.c jdsample.c jdtrans.c jerror.c
                 jfdctflt.c jfdctfst.c jfdctint.c jidctflt.c jidctfst.c jidctint.c jidctred.c jquant1.c jquant2.c
                 jutils.c jmemmgr.c jmemnobs.c jaricom.c jcarith.c jdarith.c jsimd_none.c)
    list(TRANSFORM _sources PREPEND "${_src}/libjpeg-turbo/")
    set(JPEG_LIB_VERSION 62)
    set(VERSION 2.1.5)
    set(LIBJPEG_TURBO_VERSION_NUMBER 2001005)
    set(COPYRIGHT_YEAR "1991-2023")
    set(BUILD "kebzo")
    set(CMAKE_PROJECT_NAME "libjpeg-turbo")
    set(C_ARITH_CODING_SUPPORTED 1)
    set(D_ARITH_CODING_SUPPORTED 1)
    set(MEM_SRCDST_SUPPORTED 1)
    set(WITH_SIMD OFF)
    set(BITS_IN_JSAMPLE 8)
    set(RIGHT_SHIFT_IS_UNSIGNED OFF)
    set(INLINE "inline")
    set(THREAD_LOCAL "_Thread_local")
    set(SIZE_T ${CMAKE_SIZEOF_VOID_P})
    # __builtin_ctzl counts in a size_t only where long is as wide (not on 64-bit Windows).
    set(HAVE_BUILTIN_CTZL OFF)
    if(CMAKE_C_COMPILER_ID MATCHES "GNU|Clang" AND NOT (WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8))
      set(HAVE_BUILTIN_CTZL ON)
    endif()
    set(HAVE_INTRIN_H OFF)
    foreach(_h jconfig.h jconfigint.h jversion.h)
      configure_file("${_src}/libjpeg-turbo/${_h}.in" "${_gen}/${_h}")
    endforeach()
    set(_public_includes "${_gen}" "${_src}/libjpeg-turbo")
  elseif(library STREQUAL "benchmark")
    set(_lang CXX)
    set(_sources benchmark.cc benchmark_api_internal.cc benchmark_name.cc benchmark_register.cc
                 benchmark_runner.cc check.cc colorprint.cc commandlineflags.cc complexity.cc console_reporter.cc
                 counter.cc csv_reporter.cc json_reporter.cc perf_counters.cc reporter.cc sleep.cc statistics.cc
                 string_util.cc sysinfo.cc timers.cc)
    list(TRANSFORM _sources PREPEND "${_src}/benchmark/src/")
    set(_public_includes "${_src}/benchmark/include")
    list(APPEND TP_DEFINITIONS HAVE_STD_REGEX HAVE_STEADY_CLOCK)
  else()
    message(FATAL_ERROR "kbz_third_party: no library '${library}' in third_party/")
  endif()

  # Built only when something links it.
  add_library(${target} STATIC EXCLUDE_FROM_ALL ${_sources})
  target_include_directories(${target} SYSTEM PUBLIC ${_public_includes})
  if(_private_includes)
    target_include_directories(${target} PRIVATE ${_private_includes})
  endif()
  target_link_libraries(${target} PUBLIC ${TP_DEPENDS})
  if(library STREQUAL "benchmark")
    target_compile_definitions(${target} PUBLIC BENCHMARK_STATIC_DEFINE)
    target_link_libraries(${target} PUBLIC Threads::Threads)
    if(WIN32)
      target_link_libraries(${target} PUBLIC shlwapi)
    endif()
  elseif(NOT WIN32 AND library MATCHES "^(vorbisfile|zlib|png|jpeg)$")
    target_link_libraries(${target} PUBLIC m)
  endif()
  # Third-party code: its own warnings are not ours to fix.
  target_compile_options(${target} PRIVATE -w ${TP_OPTIONS})
  target_compile_definitions(${target} PRIVATE ${TP_DEFINITIONS})
endfunction()
