# package.cmake -- the installed kit for other programs: the CMake package glyph and pkg-config's
# glyph.pc and glyph-static.pc, all in the install component "development". The Debian packages
# are cmake/debian/cpack.cmake.
# SPDX-License-Identifier: MIT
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

# The prefix is found from the .pc file's own place, so an unpacked or moved tree still works.
file(RELATIVE_PATH GLYPH_PC_TO_PREFIX /${GLYPH_PC_DIR} /)
string(REGEX REPLACE "/$" "" GLYPH_PC_TO_PREFIX "${GLYPH_PC_TO_PREFIX}")
configure_file(cmake/glyph.pc.in ${PROJECT_BINARY_DIR}/glyph.pc @ONLY)
configure_file(cmake/glyph-static.pc.in ${PROJECT_BINARY_DIR}/glyph-static.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/glyph.pc ${PROJECT_BINARY_DIR}/glyph-static.pc
        DESTINATION ${GLYPH_PC_DIR} COMPONENT development)
