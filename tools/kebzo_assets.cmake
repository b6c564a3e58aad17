# Build-time assets made by the asset tools, so that no font or image binary lives in the repository.
# tools/CMakeLists.txt includes this file; a folder configured before tools/ (examples/, host/) may include it
# too: include(${CMAKE_SOURCE_DIR}/tools/kebzo_assets.cmake). The tools are found by target name when the
# build is generated, so the order does not matter. The installed SDK's package (find_package(Kebzo))
# includes it too: where its imported tools Kebzo::font_maker and Kebzo::image_maker are visible, they are
# the ones run.
#
#   kebzo_make_font(<target> OUTPUT_DIR <dir> SIZE <pixels> [NAME <base>] [FONT <file.ttf>]
#                   [FIRST <code>] [LAST <code>] [IMAGE_NAME <name>] [TITLE <text>])
#     Makes <dir>/<base>.kft (binary font, version 2), <dir>/<base>.png (font image with marker pixels) and
#     <dir>/<base>.txt (its three-line description, whose first line is IMAGE_NAME, default <base>.png: the
#     name the game opens, relative to its working directory). NAME defaults to <target>, FONT to
#     KEBZO_DEFAULT_FONT (DejaVu Sans), FIRST/LAST to 32/255.
#     Sets <target>_KFT, <target>_IMAGE, <target>_DESCRIPTION in the caller's scope and the same paths as the
#     target properties KEBZO_KFT, KEBZO_IMAGE, KEBZO_DESCRIPTION.
#
#   kebzo_make_image(<target> OUTPUT <file.png> KIND <kind> [SIZE <WxH>] [COLOR <RRGGBB[AA]>]
#                    [COLOR2 <RRGGBB[AA]>] [CELL <n>] [VERTICAL])
#     KIND: sprite-alpha, sprite-binary, gradient, checker or solid (see kebzo_image_maker --help).
#     Sets <target>_IMAGE and the target property KEBZO_IMAGE.
#
#   kebzo_make_animation(<target> OUTPUT_DIR <dir> NAME <base> COUNT <n> [SIZE <WxH>] [NAME_PREFIX <prefix>])
#     Makes the numbered frames <dir>/<base>_0.png ... <dir>/<base>_<n-1>.png and <dir>/<base>.kan, whose
#     lines name the frames as <prefix><base>_<i>.png. Sets <target>_KAN and <target>_FRAMES (a list) and the
#     target properties KEBZO_KAN and KEBZO_FRAMES.
#
# Each function adds a custom target <target> (part of ALL); add_dependencies(<your target> <target>) makes
# sure the files exist before your target builds or runs.
include_guard(GLOBAL)

set(KEBZO_DEFAULT_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    CACHE FILEPATH "TrueType font that the build makes its bitmap fonts from")

# The executable target that runs a tool: the installed SDK's imported one, else the build tree's.
function(_kebzo_tool_target out name)
  if(TARGET Kebzo::${name})
    set(${out} Kebzo::${name} PARENT_SCOPE)
  else()
    set(${out} kebzo_${name} PARENT_SCOPE)
  endif()
endfunction()

function(kebzo_make_font target)
  cmake_parse_arguments(F "" "OUTPUT_DIR;SIZE;NAME;FONT;FIRST;LAST;IMAGE_NAME;TITLE" "" ${ARGN})
  if(NOT F_OUTPUT_DIR OR NOT F_SIZE)
    message(FATAL_ERROR "kebzo_make_font(${target}): OUTPUT_DIR and SIZE are required")
  endif()
  if(NOT F_NAME)
    set(F_NAME ${target})
  endif()
  if(NOT F_FONT)
    set(F_FONT ${KEBZO_DEFAULT_FONT})
  endif()
  if(NOT EXISTS ${F_FONT})
    message(FATAL_ERROR "kebzo_make_font(${target}): font '${F_FONT}' not found; give FONT <file.ttf> "
                        "(on Debian, fonts-dejavu-core installs the default)")
  endif()
  if(NOT DEFINED F_FIRST)
    set(F_FIRST 32)
  endif()
  if(NOT DEFINED F_LAST)
    set(F_LAST 255)
  endif()
  if(NOT F_IMAGE_NAME)
    set(F_IMAGE_NAME ${F_NAME}.png)
  endif()
  _kebzo_tool_target(tool font_maker)
  set(kft ${F_OUTPUT_DIR}/${F_NAME}.kft)
  set(png ${F_OUTPUT_DIR}/${F_NAME}.png)
  set(txt ${F_OUTPUT_DIR}/${F_NAME}.txt)
  set(args --font ${F_FONT} --size ${F_SIZE} --first ${F_FIRST} --last ${F_LAST} --kft ${kft} --image ${png}
           --description ${txt} --image-name ${F_IMAGE_NAME})
  if(DEFINED F_TITLE)
    list(APPEND args --title ${F_TITLE})
  endif()
  add_custom_command(OUTPUT ${kft} ${png} ${txt}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${F_OUTPUT_DIR}
                     COMMAND $<TARGET_FILE:${tool}> ${args}
                     DEPENDS ${tool} ${F_FONT}
                     COMMENT "Making font ${F_NAME} (${F_SIZE} px) in ${F_OUTPUT_DIR}"
                     VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${kft} ${png} ${txt})
  set_target_properties(${target} PROPERTIES KEBZO_KFT ${kft} KEBZO_IMAGE ${png} KEBZO_DESCRIPTION ${txt})
  set(${target}_KFT ${kft} PARENT_SCOPE)
  set(${target}_IMAGE ${png} PARENT_SCOPE)
  set(${target}_DESCRIPTION ${txt} PARENT_SCOPE)
endfunction()

function(kebzo_make_image target)
  cmake_parse_arguments(I "VERTICAL" "OUTPUT;KIND;SIZE;COLOR;COLOR2;CELL" "" ${ARGN})
  if(NOT I_OUTPUT OR NOT I_KIND)
    message(FATAL_ERROR "kebzo_make_image(${target}): OUTPUT and KIND are required")
  endif()
  _kebzo_tool_target(tool image_maker)
  set(args ${I_KIND} --out ${I_OUTPUT})
  foreach(option SIZE COLOR COLOR2 CELL)
    if(DEFINED I_${option})
      string(TOLOWER ${option} name)
      list(APPEND args --${name} ${I_${option}})
    endif()
  endforeach()
  if(I_VERTICAL)
    list(APPEND args --vertical)
  endif()
  get_filename_component(dir ${I_OUTPUT} DIRECTORY)
  add_custom_command(OUTPUT ${I_OUTPUT}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                     COMMAND $<TARGET_FILE:${tool}> ${args}
                     DEPENDS ${tool}
                     COMMENT "Making image ${I_OUTPUT}"
                     VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${I_OUTPUT})
  set_target_properties(${target} PROPERTIES KEBZO_IMAGE ${I_OUTPUT})
  set(${target}_IMAGE ${I_OUTPUT} PARENT_SCOPE)
endfunction()

function(kebzo_make_animation target)
  cmake_parse_arguments(A "" "OUTPUT_DIR;NAME;COUNT;SIZE;NAME_PREFIX" "" ${ARGN})
  if(NOT A_OUTPUT_DIR OR NOT A_NAME OR NOT A_COUNT)
    message(FATAL_ERROR "kebzo_make_animation(${target}): OUTPUT_DIR, NAME and COUNT are required")
  endif()
  set(frames)
  math(EXPR last "${A_COUNT} - 1")
  foreach(i RANGE ${last})
    list(APPEND frames ${A_OUTPUT_DIR}/${A_NAME}_${i}.png)
  endforeach()
  set(kan ${A_OUTPUT_DIR}/${A_NAME}.kan)
  _kebzo_tool_target(tool image_maker)
  set(args frames --out-dir ${A_OUTPUT_DIR} --name ${A_NAME} --count ${A_COUNT})
  if(DEFINED A_SIZE)
    list(APPEND args --size ${A_SIZE})
  endif()
  if(DEFINED A_NAME_PREFIX)
    list(APPEND args --name-prefix ${A_NAME_PREFIX})
  endif()
  add_custom_command(OUTPUT ${kan} ${frames}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${A_OUTPUT_DIR}
                     COMMAND $<TARGET_FILE:${tool}> ${args}
                     DEPENDS ${tool}
                     COMMENT "Making animation ${A_NAME} (${A_COUNT} frames) in ${A_OUTPUT_DIR}"
                     VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${kan} ${frames})
  set_target_properties(${target} PROPERTIES KEBZO_KAN ${kan} KEBZO_FRAMES "${frames}")
  set(${target}_KAN ${kan} PARENT_SCOPE)
  set(${target}_FRAMES ${frames} PARENT_SCOPE)
endfunction()
