# The Windows package (./kebzo.sh package-windows, cmake --install <build> --prefix <folder>):
#   demo/   the demo ready to run: kebzo.exe, image_tool.dll (when built), prog.dll, kebzo.ini, demo-input.txt,
#           data/, README.txt (for players)
#   sdk/    for module authors: include/kebzo/*.h, the toolchain files in cmake/toolchains/, the CMake package
#           in lib/cmake/Kebzo (find_package(Kebzo) with -DKebzo_DIR=<sdk>/lib/cmake/Kebzo: Kebzo::sdk,
#           kebzo_add_module(), kebzo_add_headless_test()), the template game, docs/ (the Linux install's docs)
# Each file is there once: the SDK's program and decoder are the demo's (../demo/kebzo.exe, ../demo/image_tool.dll).
set(_demo ${CMAKE_BINARY_DIR}/games/demo)
install(TARGETS kebzo RUNTIME DESTINATION demo)
if(TARGET image_tool)
  install(TARGETS image_tool LIBRARY DESTINATION demo RUNTIME DESTINATION demo)
endif()
install(FILES ${_demo}/prog.dll ${_demo}/kebzo.ini ${_demo}/demo-input.txt DESTINATION demo)
install(DIRECTORY ${_demo}/data DESTINATION demo)
# The players' read-me, with the line ends Notepad of every Windows version reads.
configure_file(${CMAKE_SOURCE_DIR}/examples/demo/README.txt ${CMAKE_BINARY_DIR}/package/README.txt NEWLINE_STYLE WIN32)
install(FILES ${CMAKE_BINARY_DIR}/package/README.txt DESTINATION demo)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/kebzo DESTINATION sdk/include FILES_MATCHING PATTERN "*.h")
install(FILES ${CMAKE_SOURCE_DIR}/cmake/toolchains/x86_64-w64-mingw32.cmake
              ${CMAKE_SOURCE_DIR}/cmake/toolchains/i686-w64-mingw32.cmake DESTINATION sdk/cmake/toolchains)
configure_file(${CMAKE_SOURCE_DIR}/cmake/KebzoWindowsConfig.cmake.in ${CMAKE_BINARY_DIR}/cmake/windows/KebzoConfig.cmake
               @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/cmake/windows/KebzoConfig.cmake DESTINATION sdk/lib/cmake/Kebzo)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/template/ DESTINATION sdk/template)
# The same documentation as the Linux install (cmake/install.cmake).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION sdk/docs FILES_MATCHING PATTERN "*.md")
install(FILES ${CMAKE_SOURCE_DIR}/tools/README.md DESTINATION sdk/docs RENAME asset-tools.md)
