# Install rules and the SDK package: the program, the image decoder module, the asset tools, the headers, a
# CMake package (find_package(Kebzo), with the asset helpers of tools/kebzo_assets.cmake) and a pkg-config
# file; the template and the documentation come along.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The web build's page is build-web/page/ (cmake/web_page.cmake); its install is the SDK for the web.
if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/install_web.cmake)
  return()
endif()

# Windows has its own layout: the demo folder ready to run and the SDK for module authors.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/install_windows.cmake)
  return()
endif()

set(KEBZO_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
set(KEBZO_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
set(KEBZO_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/kebzo)
set(KEBZO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kebzo)
set(KEBZO_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS kebzo RUNTIME DESTINATION ${KEBZO_INSTALL_BINDIR})
install(TARGETS kebzo_font_maker kebzo_image_maker RUNTIME DESTINATION ${KEBZO_INSTALL_BINDIR})
install(TARGETS image_tool LIBRARY DESTINATION ${KEBZO_INSTALL_MODULEDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/kebzo DESTINATION ${KEBZO_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/KebzoConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/cmake/KebzoConfig.cmake
                              INSTALL_DESTINATION ${KEBZO_INSTALL_CMAKEDIR}
                              PATH_VARS KEBZO_INSTALL_BINDIR KEBZO_INSTALL_INCLUDEDIR KEBZO_INSTALL_MODULEDIR)
# Modules built against the headers of one version run in every later one.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/KebzoConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY AnyNewerVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_BINARY_DIR}/cmake/KebzoConfig.cmake ${CMAKE_BINARY_DIR}/cmake/KebzoConfigVersion.cmake
              ${CMAKE_SOURCE_DIR}/tools/kebzo_assets.cmake DESTINATION ${KEBZO_INSTALL_CMAKEDIR})

# The pkg-config file finds its prefix from its own place, so the installed tree can be moved.
file(RELATIVE_PATH KEBZO_PC_TO_PREFIX /prefix/${KEBZO_INSTALL_PKGCONFIGDIR} /prefix)
string(REGEX REPLACE "/$" "" KEBZO_PC_TO_PREFIX "${KEBZO_PC_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/kebzo.pc.in ${CMAKE_BINARY_DIR}/cmake/kebzo.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/cmake/kebzo.pc DESTINATION ${KEBZO_INSTALL_PKGCONFIGDIR})

install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/template/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kebzo/template)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} FILES_MATCHING PATTERN "*.md")
install(FILES ${CMAKE_SOURCE_DIR}/tools/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME asset-tools.md)
