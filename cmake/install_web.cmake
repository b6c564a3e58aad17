# The web build's install (cmake --install build-web --prefix <p>): the SDK that builds game modules and pages
# for browsers (docs/web.md, "Your game in the browser"):
#   share/kebzo/web/toolchain.cmake, emscripten.cmake   the toolchain file a game configures with
#   share/kebzo/web/KebzoConfig.cmake (+ version file)    find_package(Kebzo) under that toolchain
#   share/kebzo/web/page/                                 index.html, kebzo.js, kebzo.wasm: the page but its game
#   share/kebzo/web/image_tool.dll                        the decoder module, a side module
#   share/kebzo/web/run_page.mjs                          runs a game folder or page in node (headless tests)
#   share/kebzo/web/kebzo_assets.cmake                    the asset helpers (with a Linux SDK's tools)
#   include/kebzo/*.h, share/kebzo/template/, the docs    as the Linux install has them
# Nothing here has the name of a file of the Linux install with other contents, so both may share a prefix.
set(_kbz_web ${CMAKE_INSTALL_DATADIR}/kebzo/web)

install(TARGETS kebzo RUNTIME DESTINATION ${_kbz_web}/page)
install(FILES $<TARGET_FILE_DIR:kebzo>/kebzo.wasm ${CMAKE_SOURCE_DIR}/platform/web/page/index.html
        DESTINATION ${_kbz_web}/page)
install(TARGETS image_tool LIBRARY DESTINATION ${_kbz_web})
install(FILES ${CMAKE_SOURCE_DIR}/cmake/toolchains/emscripten.cmake ${CMAKE_SOURCE_DIR}/cmake/web_sdk/toolchain.cmake
              ${CMAKE_SOURCE_DIR}/cmake/web_sdk/run_page.mjs ${CMAKE_SOURCE_DIR}/tools/kebzo_assets.cmake
        DESTINATION ${_kbz_web})

configure_file(${CMAKE_SOURCE_DIR}/cmake/web_sdk/KebzoWebConfig.cmake.in ${CMAKE_BINARY_DIR}/cmake/web/KebzoConfig.cmake
               @ONLY)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/web/KebzoConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY AnyNewerVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_BINARY_DIR}/cmake/web/KebzoConfig.cmake ${CMAKE_BINARY_DIR}/cmake/web/KebzoConfigVersion.cmake
        DESTINATION ${_kbz_web})

install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/kebzo DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/template/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kebzo/template)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} FILES_MATCHING PATTERN "*.md")
install(FILES ${CMAKE_SOURCE_DIR}/tools/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME asset-tools.md)
