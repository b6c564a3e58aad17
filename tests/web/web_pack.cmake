# The browser tests' game folder in the web build's page: the input probe (tests/web/modules/web_probe.c) as a
# side module with the decoder module beside it, packed as kbz-test/probe.data and opened with ?game=probe.
set(_probe ${CMAKE_BINARY_DIR}/kbz-test-games/probe)
add_library(web_probe MODULE ${CMAKE_SOURCE_DIR}/tests/web/modules/web_probe.c)
set_target_properties(web_probe PROPERTIES PREFIX "" OUTPUT_NAME "prog" SUFFIX ".dll" LIBRARY_OUTPUT_DIRECTORY ${_probe}
                                           C_VISIBILITY_PRESET hidden)
target_link_libraries(web_probe PRIVATE kbz_sdk)
add_custom_command(TARGET web_probe POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:image_tool> ${_probe}/)
add_dependencies(web_probe image_tool)
kbz_web_pack(web_pack_probe ${_probe} ${KBZ_WEB_PAGE_DIR}/kbz-test/probe DEPENDS web_probe image_tool)
add_dependencies(web_pack_probe web_probe image_tool)
add_dependencies(web_page web_pack_probe)
