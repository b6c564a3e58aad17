# The web build's page, build-web/page/ (docs/web.md): index.html, the program (kebzo.js, kebzo.wasm) and the
# demo's game folder packed by emscripten's file packager as game.data with its loader game.data.js, mounted at
# /game, the program's working folder.
include_guard(GLOBAL)

set(KBZ_WEB_PAGE_DIR ${CMAKE_BINARY_DIR}/page)
find_program(KBZ_PYTHON3 python3 REQUIRED)
set(KBZ_FILE_PACKAGER ${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py)
if(NOT EXISTS ${KBZ_FILE_PACKAGER})
  set(KBZ_FILE_PACKAGER /usr/share/emscripten/tools/file_packager.py)
endif()

# kbz_web_pack(<name> <folder> <output base> DEPENDS ...): packs a game folder as <output base>.data and
# <output base>.data.js, mounted at /game.
function(kbz_web_pack name folder base)
  cmake_parse_arguments(P "" "" "DEPENDS" ${ARGN})
  get_filename_component(_dir ${base} DIRECTORY)
  get_filename_component(_file ${base} NAME)
  add_custom_command(OUTPUT ${base}.data ${base}.data.js
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
    COMMAND ${CMAKE_COMMAND} -E chdir ${_dir} ${KBZ_PYTHON3} ${KBZ_FILE_PACKAGER} ${_file}.data
            --preload ${folder}@/game --js-output=${_file}.data.js --no-node --exclude kbz-user --exclude kbz.log
    DEPENDS ${P_DEPENDS} VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${base}.data ${base}.data.js)
endfunction()

kbz_web_pack(web_pack_demo ${CMAKE_BINARY_DIR}/games/demo ${KBZ_WEB_PAGE_DIR}/game DEPENDS demo demo_data image_tool)
add_dependencies(web_pack_demo demo demo_data image_tool)

add_custom_target(web_page ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KBZ_WEB_PAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:kebzo> ${KBZ_WEB_PAGE_DIR}/kebzo.js
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE_DIR:kebzo>/kebzo.wasm ${KBZ_WEB_PAGE_DIR}/kebzo.wasm
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/platform/web/page/index.html
          ${KBZ_WEB_PAGE_DIR}/index.html
  DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/page/index.html VERBATIM)
add_dependencies(web_page kebzo web_pack_demo)
