# libogg and libvorbis (with vorbisfile) compiled from Debian's source packages at the pinned versions below,
# fetched once into the build tree (KEBZO_OGG_VORBIS_SOURCE_DIR) and built as static libraries there, so a
# second configure or build neither fetches nor rebuilds them. Windows has no package of them; Linux builds
# them too (KEBZO_PINNED_VORBIS), because the same source built with the same flags decodes to the same
# samples on both systems, where Debian's own package differs in the last bit of a few samples
# (docs/windows.md). Gives the target kbz_pinned_vorbisfile.
include_guard(GLOBAL)

set(KEBZO_OGG_VERSION "1.3.5-3" CACHE STRING "Debian source version of libogg built for Windows")
set(KEBZO_VORBIS_VERSION "1.3.7-1" CACHE STRING "Debian source version of libvorbis built for Windows")
set(KEBZO_OGG_VORBIS_SOURCE_DIR "${CMAKE_BINARY_DIR}/third_party" CACHE PATH
    "Where the Windows build keeps the libogg and libvorbis sources")
set(_tp "${KEBZO_OGG_VORBIS_SOURCE_DIR}")
set(KBZ_PINNED_VORBIS_FETCHED TRUE)

set(_wanted "libogg=${KEBZO_OGG_VERSION} libvorbis=${KEBZO_VORBIS_VERSION}")
set(_have "")
if(EXISTS "${_tp}/versions")
  file(STRINGS "${_tp}/versions" _have LIMIT_COUNT 1)
endif()
if(NOT _have STREQUAL _wanted OR NOT EXISTS "${_tp}/libogg/src/framing.c"
   OR NOT EXISTS "${_tp}/libvorbis/lib/vorbisfile.c")
  message(STATUS "Fetching the sources of ${_wanted}")
  execute_process(COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/fetch.sh" "${_tp}" "${KEBZO_OGG_VERSION}"
                          "${KEBZO_VORBIS_VERSION}" RESULT_VARIABLE _fetched)
  if(NOT _fetched EQUAL 0 OR NOT EXISTS "${_tp}/libvorbis/lib/vorbisfile.c")
    if(WIN32)
      message(FATAL_ERROR "Cannot fetch the libogg/libvorbis sources (${_wanted}) into ${_tp}: the Windows build "
                          "needs them (apt-get source, see scripts/install-deps.sh)")
    endif()
    # Linux can do without them: the system's library decodes the same files, differing from the Windows
    # build in the last bit of a few samples.
    message(WARNING "Cannot fetch the libogg/libvorbis sources (${_wanted}) into ${_tp}: using the system's "
                    "libvorbisfile, whose Ogg decoding differs from the Windows build's in the last bit of a few "
                    "samples (docs/windows.md)")
    set(KBZ_PINNED_VORBIS_FETCHED FALSE)
    return()
  endif()
endif()

# The one header that libogg's configure step writes.
set(_gen "${CMAKE_BINARY_DIR}/third_party/include")
file(MAKE_DIRECTORY "${_gen}/ogg")
file(WRITE "${_gen}/ogg/config_types.h.new"
     "#ifndef __CONFIG_TYPES_H__\n#define __CONFIG_TYPES_H__\n#include <stdint.h>\n"
     "typedef int16_t ogg_int16_t;\ntypedef uint16_t ogg_uint16_t;\ntypedef int32_t ogg_int32_t;\n"
     "typedef uint32_t ogg_uint32_t;\ntypedef int64_t ogg_int64_t;\ntypedef uint64_t ogg_uint64_t;\n#endif\n")
file(COPY_FILE "${_gen}/ogg/config_types.h.new" "${_gen}/ogg/config_types.h" ONLY_IF_DIFFERENT)

add_library(kbz_pinned_ogg STATIC "${_tp}/libogg/src/framing.c" "${_tp}/libogg/src/bitwise.c")
target_include_directories(kbz_pinned_ogg SYSTEM PUBLIC "${_tp}/libogg/include" "${_gen}")

set(_vorbis_sources mdct.c smallft.c block.c envelope.c window.c lsp.c lpc.c analysis.c synthesis.c psy.c info.c
                    floor1.c floor0.c res0.c mapping0.c registry.c codebook.c sharedbook.c lookup.c bitrate.c
                    vorbisfile.c)
list(TRANSFORM _vorbis_sources PREPEND "${_tp}/libvorbis/lib/")
add_library(kbz_pinned_vorbisfile STATIC ${_vorbis_sources})
target_include_directories(kbz_pinned_vorbisfile SYSTEM PUBLIC "${_tp}/libvorbis/include"
                           PRIVATE "${_tp}/libvorbis/lib")
target_link_libraries(kbz_pinned_vorbisfile PUBLIC kbz_pinned_ogg)
if(NOT WIN32)
  target_link_libraries(kbz_pinned_vorbisfile PUBLIC m)
endif()

foreach(_lib kbz_pinned_ogg kbz_pinned_vorbisfile)
  # Third-party code: its own warnings are not ours to fix. The flags are the ones libvorbis's own configure
  # step chooses for GCC on x86; Linux and Windows builds use the same.
  target_compile_options(${_lib} PRIVATE -w -O3 -ffast-math -fsigned-char)
  # Third-party code: a sanitizer build checks our code, not theirs (as with the system's library).
  if(KEBZO_SANITIZE)
    target_compile_options(${_lib} PRIVATE -fno-sanitize=all)
  endif()
  target_compile_definitions(${_lib} PRIVATE _REENTRANT)
endforeach()
