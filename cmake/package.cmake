# package.cmake -- the installed kit for other programs (CMake package glyph, pkg-config glyph.pc
# and glyph-static.pc) and the Debian package that CPack makes of everything installed.
include(CMakePackageConfigHelpers)

set(GLYPH_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/glyph)
set(GLYPH_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(GLYPH_DATA_DIR ${CMAKE_INSTALL_DATADIR}/glyph)

install(EXPORT glyphTargets NAMESPACE glyph:: DESTINATION ${GLYPH_CMAKE_DIR} COMPONENT development)
configure_package_config_file(cmake/glyphConfig.cmake.in ${PROJECT_BINARY_DIR}/glyphConfig.cmake
  INSTALL_DESTINATION ${GLYPH_CMAKE_DIR}
  PATH_VARS GLYPH_DATA_DIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/glyphConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/glyphConfig.cmake ${PROJECT_BINARY_DIR}/glyphConfigVersion.cmake
        DESTINATION ${GLYPH_CMAKE_DIR} COMPONENT development)
install(FILES platform/link_dependencies.cmake DESTINATION ${GLYPH_CMAKE_DIR}
        RENAME glyphPlatformDependencies.cmake COMPONENT development)

# The prefix is found from the .pc file's own place, so an unpacked or moved tree still works.
file(RELATIVE_PATH GLYPH_PC_TO_PREFIX /${GLYPH_PC_DIR} /)
string(REGEX REPLACE "/$" "" GLYPH_PC_TO_PREFIX "${GLYPH_PC_TO_PREFIX}")
configure_file(cmake/glyph.pc.in ${PROJECT_BINARY_DIR}/glyph.pc @ONLY)
configure_file(cmake/glyph-static.pc.in ${PROJECT_BINARY_DIR}/glyph-static.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/glyph.pc ${PROJECT_BINARY_DIR}/glyph-static.pc
        DESTINATION ${GLYPH_PC_DIR} COMPONENT development)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glyph)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "glyph maintainers <maintainers@users.noreply.c-seed-6cfb76eb.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "kit for mouse-driven icon menus: icon editor, menu demonstration, libraries")
set(CPACK_PACKAGE_DESCRIPTION
  "glyphwr draws 32 icons of 24 x 20 pixels into an icon library file; glyphtry shows icons of a library as a menu. The static libraries, headers, CMake package and pkg-config file let other programs show icon menus.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The programs' shared libraries, as dpkg-shlibdeps finds them; building against the installed
# libraries also needs the platform's development packages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A session with no X display (Wayland) shows the window through SDL, which the programs load
# only there.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cmake, pkg-config, ${GLYPH_PLATFORM_DEV_PACKAGES}")
include(CPack)
