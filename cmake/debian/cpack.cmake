# cpack.cmake -- the Debian packages that CPack makes of the installed kit, split as Debian splits a
# library, one package for each install component:
#   programs     glyph         the three programs, their manual pages and the sample library
#   library      libglyph1     the shared library libglyph.so.1
#   development  libglyph-dev  headers, static archive, CMake package, pkg-config files, examples
# Each package has its own copyright file and Debian changelog under /usr/share/doc/PACKAGE; they
# are put only into the packages, by no cmake --install.
# SPDX-License-Identifier: MIT

# The package version is the one of the changelog's latest entry, whose upstream part must be the
# project's: a new version needs a changelog entry. The packages are native ones (the packaging is
# part of the source, and there is no Debian revision), so the changelog is installed as
# changelog.gz; with a revision (VERSION-REVISION) it would be changelog.Debian.gz.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog glyph_changelog_top LIMIT_COUNT 1)
if(NOT glyph_changelog_top MATCHES "^glyph \\(([^()-]+)(-([^()-]+))?\\) ")
  message(FATAL_ERROR "cmake/debian/changelog does not start with an entry \"glyph (VERSION) ...\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "The latest entry of cmake/debian/changelog is for ${CMAKE_MATCH_1}, not for "
                      "${PROJECT_VERSION}: add an entry for this version")
endif()
set(GLYPH_DEBIAN_REVISION "${CMAKE_MATCH_3}")
if(GLYPH_DEBIAN_REVISION)
  set(GLYPH_DEBIAN_VERSION ${PROJECT_VERSION}-${GLYPH_DEBIAN_REVISION})
  set(glyph_changelog_name changelog.Debian.gz)
else()
  set(GLYPH_DEBIAN_VERSION ${PROJECT_VERSION})
  set(glyph_changelog_name changelog.gz)
endif()

# The library package is made once the kit has a shared library to put in it (its SOVERSION names
# the package); until then the other two are made. The tests' and benchmarks' own libraries are
# not the kit's.
function(glyph_find_shared_library directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(soversion ${target} SOVERSION)
    if(type STREQUAL "SHARED_LIBRARY" AND soversion)
      set(GLYPH_SOVERSION ${soversion} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    if(NOT subdirectory MATCHES "^${PROJECT_SOURCE_DIR}/(tests|bench)(/|$)")
      glyph_find_shared_library(${subdirectory})
      if(GLYPH_SOVERSION)
        set(GLYPH_SOVERSION ${GLYPH_SOVERSION} PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
endfunction()
unset(GLYPH_SOVERSION)
glyph_find_shared_library(${PROJECT_SOURCE_DIR})

# The component of every package, and its package name.
set(GLYPH_DEBIAN_PACKAGE_programs glyph)
set(GLYPH_DEBIAN_PACKAGE_library libglyph${GLYPH_SOVERSION})
set(GLYPH_DEBIAN_PACKAGE_development libglyph-dev)

set(GLYPH_DEBIAN_COMPONENTS programs development)
if(GLYPH_SOVERSION)
  list(INSERT GLYPH_DEBIAN_COMPONENTS 1 library)
endif()

# The packages' file names, as CPack names them (DEB-DEFAULT), for ./build.sh package to check.
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE glyph_debian_architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(glyph_package_files "")
foreach(component ${GLYPH_DEBIAN_COMPONENTS})
  string(APPEND glyph_package_files
         "${GLYPH_DEBIAN_PACKAGE_${component}}_${GLYPH_DEBIAN_VERSION}_${glyph_debian_architecture}.deb\n")
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/debian/package_files.txt "${glyph_package_files}")

# The changelog as Debian installs it: gzip at its best, with no name or time stamp inside.
find_program(GLYPH_GZIP gzip REQUIRED)
set(glyph_changelog_gz ${PROJECT_BINARY_DIR}/debian/${glyph_changelog_name})
add_custom_command(
  OUTPUT ${glyph_changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/debian
  COMMAND ${GLYPH_GZIP} -9nc ${CMAKE_CURRENT_LIST_DIR}/changelog > ${glyph_changelog_gz}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  COMMENT "Compressing the Debian changelog")
add_custom_target(glyph_debian_changelog ALL DEPENDS ${glyph_changelog_gz})

# doc_files.cmake puts it and the copyright file into each package's staged tree.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GLYPH_DOC_FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${glyph_changelog_gz})
set(CPACK_GLYPH_DOC_DIRS "")
foreach(component ${GLYPH_DEBIAN_COMPONENTS})
  list(APPEND CPACK_GLYPH_DOC_DIRS
       ${component}${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/doc/${GLYPH_DEBIAN_PACKAGE_${component}})
endforeach()

# What Debian's dh_strip does beyond CPack's own stripping (CPACK_STRIP_FILES, plain strip on the
# programs and shared libraries): the compiler's .comment and .note sections go from every ELF
# file, a shared library keeps only the symbols it exports, and a static archive loses its
# debugging information and its time stamps.
foreach(component ${GLYPH_DEBIAN_COMPONENTS})
  install(CODE [[
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        set(file "$ENV{DESTDIR}${file}")
        if(IS_SYMLINK "${file}")
          continue()
        endif()
        set(how "")
        if(file MATCHES "\\.a$")
          set(how --strip-debug --enable-deterministic-archives)
        else()
          file(READ "${file}" magic LIMIT 4 HEX)
          if(magic STREQUAL "7f454c46")
            if(file MATCHES "\\.so(\\.[0-9]+)*$")
              set(how --strip-unneeded)
            else()
              set(how --strip-all)
            endif()
          endif()
        endif()
        if(how)
          execute_process(COMMAND strip ${how} --remove-section=.comment --remove-section=.note "${file}"
                          COMMAND_ERROR_IS_FATAL ANY)
        endif()
      endforeach()
    endif()
  ]] COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glyph)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${GLYPH_DEBIAN_COMPONENTS})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(GLYPH_DEBIAN_REVISION)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${GLYPH_DEBIAN_REVISION})
endif()
set(CPACK_DEBIAN_PACKAGE_SOURCE glyph)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "glyph developers <glyph@users.noreply.github.com>")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ${GLYPH_DEBIAN_PACKAGE_programs})
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION graphics)
# The programs' shared libraries, as dpkg-shlibdeps finds them. A session with no X display
# (Wayland) shows the window through SDL, which the programs load only there.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "icon editor and menu demonstration for mouse-driven icon menus
glyphwr draws 32 monochrome icons of 24 x 20 pixels with the mouse and saves
them to an icon library file; glyphtry shows icons of a library as a menu
and reports the clicks on it; glyphlib shows library files in the terminal,
turns them into text, PNG, XBM or a C++ header and back, and checks them.
The programs open their window on an X display, or through SDL in a session
with no X display; the terminal they start from is their text console.

This package holds the programs, their manual pages, the sample icon
library, and what the desktop reads: the menu entries, the icons, the
MIME type of icon libraries and their thumbnailer.")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${GLYPH_DEBIAN_PACKAGE_library})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "mouse-driven icon menus for C++ programs - shared library
The glyph kit lets a program show a menu of 24 x 20 pixel icons on a
640 x 350, 16-colour screen in a window, with the terminal it was started
from as its text console, and read and write icon library files.

This package holds the shared library.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${GLYPH_DEBIAN_PACKAGE_development})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# What building against the kit needs: the shared library of the same build, and the development
# packages of every module the pkg-config files and the CMake package ask for.
set(glyph_dev_depends ${GLYPH_PLATFORM_DEV_PACKAGES})
if(GLYPH_SOVERSION)
  list(PREPEND glyph_dev_depends "${GLYPH_DEBIAN_PACKAGE_library} (= ${GLYPH_DEBIAN_VERSION})")
endif()
list(JOIN glyph_dev_depends ", " CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS "cmake, pkg-config")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "mouse-driven icon menus for C++ programs - development files
The glyph kit lets a program show a menu of 24 x 20 pixel icons on a
640 x 350, 16-colour screen in a window, with the terminal it was started
from as its text console, and read and write icon library files.

This package holds the headers, the static library, the CMake package
(find_package(glyph)), the pkg-config modules and the example programs.")

# The library package's Depends and its control files (shlibs, symbols, triggers) are made from
# the staged shared library by library_control.cmake, not by CPack, whose own way adds maintainer
# scripts that call ldconfig: Debian's libraries activate the ldconfig trigger instead. CPack hands
# its scripts only its own variables, hence the names.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SHLIBDEPS OFF)
set(CPACK_GLYPH_LIBRARY_PACKAGE ${GLYPH_DEBIAN_PACKAGE_library})
set(CPACK_GLYPH_DEVELOPMENT_PACKAGE ${GLYPH_DEBIAN_PACKAGE_development})
set(CPACK_GLYPH_DEBIAN_VERSION ${GLYPH_DEBIAN_VERSION})
set(CPACK_GLYPH_CONTROL_DIR ${PROJECT_BINARY_DIR}/debian/library-control)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/doc_files.cmake
                            ${CMAKE_CURRENT_LIST_DIR}/library_control.cmake)
include(CPack)
