# The fuzz targets and their seed corpus, shared by the fuzz build (fuzz/CMakeLists.txt, clang + libFuzzer)
# and the replay tests (tests/robustness, any compiler). A target is listed once the code it reaches exists.
include_guard(GLOBAL)

set(KBZ_FUZZ_DIR "${CMAKE_SOURCE_DIR}/fuzz")
set(KBZ_FUZZ_SEEDS_DIR "${CMAKE_BINARY_DIR}/fuzz-seeds")

# The seed corpus: written by a small program at build time, so every format's seeds stay in step with the
# code that writes them.
# A cross build takes the native build's corpus (cmake/native_tools.cmake), made by the same program.
if(CMAKE_CROSSCOMPILING)
  set(KBZ_FUZZ_SEEDS_DIR "${KEBZO_NATIVE_BUILD_DIR}/fuzz-seeds")
  add_custom_target(kbz_fuzz_seeds)
else()
  pkg_check_modules(KBZ_VORBISENC REQUIRED IMPORTED_TARGET GLOBAL vorbisenc vorbis ogg)
  add_executable(kbz_make_seeds "${KBZ_FUZZ_DIR}/seeds/make_seeds.cpp")
  target_link_libraries(kbz_make_seeds PRIVATE PkgConfig::KBZ_VORBISENC PkgConfig::SDL2_IMAGE)
  set_target_properties(kbz_make_seeds PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz-tools")
  add_custom_command(OUTPUT "${KBZ_FUZZ_SEEDS_DIR}/.stamp"
                     COMMAND ${CMAKE_COMMAND} -E rm -rf "${KBZ_FUZZ_SEEDS_DIR}"
                     # The image and sound libraries it uses keep a few allocations until exit.
                     COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:kbz_make_seeds>
                             "${KBZ_FUZZ_SEEDS_DIR}"
                     DEPENDS kbz_make_seeds
                     COMMENT "Writing the fuzz seed corpus")
  add_custom_target(kbz_fuzz_seeds ALL DEPENDS "${KBZ_FUZZ_SEEDS_DIR}/.stamp")
endif()

# KBZ_FUZZ_TARGETS: the names; for each name N, KBZ_FUZZ_SOURCES_N (besides fuzz/targets/fuzz_N.cpp) and
# KBZ_FUZZ_LIBS_N.
set(KBZ_FUZZ_TARGETS config input_script font_binary font_text)
# The image target is the SDL2_image decoder module's.
if(NOT WIN32)
  list(APPEND KBZ_FUZZ_TARGETS image)
endif()
set(KBZ_FUZZ_LIBS_config kbz_host)
set(KBZ_FUZZ_LIBS_input_script kbz_platform)
set(KBZ_FUZZ_LIBS_font_binary kbz_resources kbz_host)
set(KBZ_FUZZ_LIBS_font_text kbz_resources kbz_host)
# The image decoder module is built into its target, so that coverage sees its code.
# (Its Windows half, in win32/, is not globbed; nor is the web build's file reader, which stands in for the
# SDL2_image one there.)
file(GLOB KBZ_FUZZ_SOURCES_image CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/modules/image_tool/*.cpp")
list(REMOVE_ITEM KBZ_FUZZ_SOURCES_image "${CMAKE_SOURCE_DIR}/modules/image_tool/web_image_file.cpp")
if(NOT WIN32)
  find_package(PNG REQUIRED)
  set(KBZ_FUZZ_LIBS_image kbz_includes PkgConfig::SDL2_IMAGE PNG::PNG)
endif()
if(EXISTS "${CMAKE_SOURCE_DIR}/audio/zaxo_load.cpp")
  list(APPEND KBZ_FUZZ_TARGETS wav ogg)
  set(KBZ_FUZZ_LIBS_wav kbz_audio kbz_host)
  set(KBZ_FUZZ_LIBS_ogg kbz_audio kbz_host kbz_vorbisfile)
endif()
if(EXISTS "${CMAKE_SOURCE_DIR}/resources/bitmaps.cpp")
  list(APPEND KBZ_FUZZ_TARGETS anim)
  set(KBZ_FUZZ_LIBS_anim kbz_resources kbz_host)
endif()

# The extension's drawing at every vector level against the pixel-by-pixel reference of the renderer's tests.
if(EXISTS "${CMAKE_SOURCE_DIR}/render/draw_ext.cpp")
  list(APPEND KBZ_FUZZ_TARGETS draw)
  set(KBZ_FUZZ_SOURCES_draw "${CMAKE_SOURCE_DIR}/tests/render/ext_reference.cpp")
  set(KBZ_FUZZ_LIBS_draw kbz_host kbz_render)
endif()

# fuzz/regressions/N holds the inputs of findings, replayed by the tests for ever.
function(kbz_fuzz_common_sources out name)
  set(${out} "${KBZ_FUZZ_DIR}/targets/fuzz_${name}.cpp" "${KBZ_FUZZ_DIR}/fuzz_support.cpp" ${KBZ_FUZZ_SOURCES_${name}}
      PARENT_SCOPE)
endfunction()
