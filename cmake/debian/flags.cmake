# flags.cmake -- included before project() when GLYPH_DEBIAN is on (the package preset): the
# compiler and linker flags of a Debian package build, as dpkg-buildflags gives them with every
# hardening feature (stack protector, fortified functions, read-only relocations, immediate
# binding; PIE is the compiler's default). CMAKE_BUILD_TYPE None adds nothing of its own to them.
# SPDX-License-Identifier: MIT
find_program(GLYPH_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${GLYPH_DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    OUTPUT_VARIABLE glyph_debian_${kind}
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# CMake has no preprocessor flags of its own: they go with the compiler's, as debhelper does.
set(CMAKE_CXX_FLAGS_INIT "${glyph_debian_CPPFLAGS} ${glyph_debian_CXXFLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${glyph_debian_LDFLAGS}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${glyph_debian_LDFLAGS}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${glyph_debian_LDFLAGS}")
