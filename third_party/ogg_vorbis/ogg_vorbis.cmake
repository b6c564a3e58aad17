# The fuzz-only builds of libogg and libvorbis (with vorbisfile) from Debian's source packages: compiled with
# the fuzzer's coverage instrumentation and with libogg's page checksum check turned off, so that mutated
# Ogg pages reach the Vorbis decoder instead of being dropped. Sets KBZ_FUZZ_OGG_VORBIS to TRUE when built.
include_guard(GLOBAL)

set(KEBZO_FUZZ_THIRD_PARTY_DIR "${CMAKE_BINARY_DIR}/third_party" CACHE PATH
    "Where the fuzz build keeps the libogg and libvorbis sources")
set(_tp "${KEBZO_FUZZ_THIRD_PARTY_DIR}")
set(KBZ_FUZZ_OGG_VORBIS FALSE)
option(KEBZO_FUZZ_OGG_VORBIS_SOURCES "Build libogg and libvorbis from source for the fuzz targets (OFF: link the \
installed libraries)" ON)
if(NOT KEBZO_FUZZ_OGG_VORBIS_SOURCES)
  message(WARNING "KEBZO_FUZZ_OGG_VORBIS_SOURCES is OFF: the Ogg fuzz target uses the installed libogg and "
                  "libvorbis, without coverage inside them and with page checksums checked.")
  return()
endif()

if(NOT EXISTS "${_tp}/libogg/src/framing.c" OR NOT EXISTS "${_tp}/libvorbis/lib/vorbisfile.c")
  message(STATUS "Fetching the libogg and libvorbis sources for the fuzz build")
  execute_process(COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/fetch.sh" "${_tp}" RESULT_VARIABLE _fetched)
endif()
if(NOT EXISTS "${_tp}/libogg/src/framing.c" OR NOT EXISTS "${_tp}/libvorbis/lib/vorbisfile.c")
  message(WARNING "No libogg/libvorbis sources: the Ogg fuzz target uses the installed libraries, without "
                  "coverage inside them and with page checksums checked.")
  return()
endif()

# The one header that libogg's configure step writes.
set(_gen "${CMAKE_BINARY_DIR}/third_party/include")
file(MAKE_DIRECTORY "${_gen}/ogg")
file(WRITE "${_gen}/ogg/config_types.h.new"
     "#ifndef __CONFIG_TYPES_H__\n#define __CONFIG_TYPES_H__\n#include <stdint.h>\n"
     "typedef int16_t ogg_int16_t;\ntypedef uint16_t ogg_uint16_t;\ntypedef int32_t ogg_int32_t;\n"
     "typedef uint32_t ogg_uint32_t;\ntypedef int64_t ogg_int64_t;\ntypedef uint64_t ogg_uint64_t;\n#endif\n")
file(COPY_FILE "${_gen}/ogg/config_types.h.new" "${_gen}/ogg/config_types.h" ONLY_IF_DIFFERENT)

add_library(kbz_fuzz_ogg STATIC "${_tp}/libogg/src/framing.c" "${_tp}/libogg/src/bitwise.c")
target_include_directories(kbz_fuzz_ogg SYSTEM PUBLIC "${_tp}/libogg/include" "${_gen}")
target_compile_definitions(kbz_fuzz_ogg PRIVATE DISABLE_CRC)

set(_vorbis_sources mdct.c smallft.c block.c envelope.c window.c lsp.c lpc.c analysis.c synthesis.c psy.c info.c
                    floor1.c floor0.c res0.c mapping0.c registry.c codebook.c sharedbook.c lookup.c bitrate.c
                    vorbisfile.c)
list(TRANSFORM _vorbis_sources PREPEND "${_tp}/libvorbis/lib/")
add_library(kbz_fuzz_vorbis STATIC ${_vorbis_sources})
target_include_directories(kbz_fuzz_vorbis SYSTEM PUBLIC "${_tp}/libvorbis/include"
                           PRIVATE "${_tp}/libvorbis/lib")
target_link_libraries(kbz_fuzz_vorbis PUBLIC kbz_fuzz_ogg m)

foreach(_lib kbz_fuzz_ogg kbz_fuzz_vorbis)
  # Third-party code: its own warnings are not ours to fix. Its undefined-behaviour reports are recoverable,
  # so that the known ones, listed with their upstream reports in fuzz/ubsan.supp, can be suppressed; every
  # other report still stops the run (halt_on_error), and memory errors are never recoverable.
  target_compile_options(${_lib} PRIVATE -w -fsanitize=fuzzer-no-link
                                 -fsanitize-recover=undefined,float-divide-by-zero)
endforeach()
set(KBZ_FUZZ_OGG_VORBIS TRUE)
