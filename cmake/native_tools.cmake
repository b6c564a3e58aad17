# A cross build (Windows, see docs/windows.md) cannot run the programs it builds, but the demo's data and a few
# test fixtures are made at build time by our own tools. Those come from a native (Linux) build of the same
# sources, KEBZO_NATIVE_BUILD_DIR, as imported executables under the names the build tree's targets have in
# the installed package (Kebzo::font_maker, Kebzo::image_maker) and as kbz_native_demo_synth,
# kbz_native_demo_paint and kbz_native_icon_maker (the icon of kebzo.exe). The native build must have built
# them first:
#   cmake --build build --target kebzo_font_maker kebzo_image_maker demo_synth demo_paint kbz_make_seeds \
#     kebzo_icon_maker
include_guard(GLOBAL)

set(KEBZO_NATIVE_BUILD_DIR "" CACHE PATH "A native build of the same sources whose build-time tools a cross build runs")
if(NOT KEBZO_NATIVE_BUILD_DIR)
  message(FATAL_ERROR "A cross build needs KEBZO_NATIVE_BUILD_DIR: a native build of the same sources (its "
                      "build-time tools make the demo's data and the test fixtures)")
endif()
get_filename_component(KEBZO_NATIVE_BUILD_DIR "${KEBZO_NATIVE_BUILD_DIR}" ABSOLUTE)

foreach(_tool "Kebzo::font_maker|bin/kebzo_font_maker" "Kebzo::image_maker|bin/kebzo_image_maker"
              "kbz_native_demo_synth|examples/demo/demo_synth" "kbz_native_demo_paint|examples/demo/demo_paint"
              "kbz_native_make_seeds|fuzz-tools/kbz_make_seeds" "kbz_native_icon_maker|bin/kebzo_icon_maker")
  string(REPLACE "|" ";" _tool "${_tool}")
  list(GET _tool 0 _name)
  list(GET _tool 1 _path)
  if(NOT TARGET ${_name})
    add_executable(${_name} IMPORTED GLOBAL)
    set_target_properties(${_name} PROPERTIES IMPORTED_LOCATION "${KEBZO_NATIVE_BUILD_DIR}/${_path}")
  endif()
endforeach()
