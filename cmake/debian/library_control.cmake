# library_control.cmake -- run by CPack once it has staged every component, before it makes the
# packages: the library package's Depends, from dpkg-shlibdeps on its shared objects, and the
# files of its control archive: shlibs and symbols (what a program linked with the library depends
# on; symbols, from dpkg-gensymbols, lists every exported symbol with the version that brought it)
# and triggers (ldconfig runs once after the install or removal, as for Debian's own libraries).
# SPDX-License-Identifier: MIT
set(glyph_stage ${CPACK_TEMPORARY_DIRECTORY}/library)
if(NOT IS_DIRECTORY ${glyph_stage})
  return()
endif()

file(GLOB_RECURSE glyph_candidates LIST_DIRECTORIES false RELATIVE ${glyph_stage} ${glyph_stage}/*.so.*)
set(glyph_objects "")
set(glyph_shlibs "")
foreach(file ${glyph_candidates})
  if(IS_SYMLINK ${glyph_stage}/${file})
    continue()
  endif()
  execute_process(COMMAND readelf -d ${glyph_stage}/${file}
                  OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
  if(NOT dynamic MATCHES "\\(SONAME\\)[^[]*\\[([^]]+)\\.so\\.([0-9]+)\\]")
    message(FATAL_ERROR "${file} in the library package has no SONAME of the form NAME.so.N")
  endif()
  list(APPEND glyph_objects ./${file})
  string(APPEND glyph_shlibs "${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CPACK_GLYPH_LIBRARY_PACKAGE} (>= ${CPACK_GLYPH_DEBIAN_VERSION})\n")
endforeach()
if(NOT glyph_objects)
  message(FATAL_ERROR "The library package holds no shared library")
endif()

# dpkg-shlibdeps and dpkg-gensymbols want to be in a source package (an empty debian/control is
# enough) and the files in a package's tree (a DEBIAN folder marks it). Their warnings about a
# first symbols file are no news here: what they say is shown only when they fail.
file(MAKE_DIRECTORY ${glyph_stage}/debian ${glyph_stage}/DEBIAN)
file(WRITE ${glyph_stage}/debian/control "")
execute_process(COMMAND dpkg-shlibdeps -O ${glyph_objects}
                WORKING_DIRECTORY ${glyph_stage}
                OUTPUT_VARIABLE glyph_substvars
                OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_VARIABLE glyph_errors
                RESULT_VARIABLE glyph_result)
if(NOT glyph_result EQUAL 0)
  message(FATAL_ERROR "dpkg-shlibdeps failed on ${glyph_objects}: ${glyph_errors}")
endif()
list(TRANSFORM glyph_objects PREPEND -e OUTPUT_VARIABLE glyph_gensymbols_objects)
# dpkg-gensymbols starts from the symbols file it is to write, when there is one: not here.
file(MAKE_DIRECTORY ${CPACK_GLYPH_CONTROL_DIR})
file(REMOVE ${CPACK_GLYPH_CONTROL_DIR}/symbols)
execute_process(COMMAND dpkg-gensymbols -p${CPACK_GLYPH_LIBRARY_PACKAGE} -v${CPACK_GLYPH_DEBIAN_VERSION}
                        ${glyph_gensymbols_objects} -O${CPACK_GLYPH_CONTROL_DIR}/symbols
                WORKING_DIRECTORY ${glyph_stage}
                OUTPUT_QUIET
                ERROR_VARIABLE glyph_errors
                RESULT_VARIABLE glyph_result)
if(NOT glyph_result EQUAL 0)
  message(FATAL_ERROR "dpkg-gensymbols failed on ${glyph_objects}: ${glyph_errors}")
endif()
file(REMOVE_RECURSE ${glyph_stage}/debian ${glyph_stage}/DEBIAN)
# The package a program builds against the library with, for dpkg-shlibdeps' minimal versions.
file(READ ${CPACK_GLYPH_CONTROL_DIR}/symbols glyph_symbols)
string(FIND "${glyph_symbols}" "\n" glyph_first_line_end)
math(EXPR glyph_first_line_end "${glyph_first_line_end} + 1")
string(SUBSTRING "${glyph_symbols}" 0 ${glyph_first_line_end} glyph_symbols_head)
string(SUBSTRING "${glyph_symbols}" ${glyph_first_line_end} -1 glyph_symbols_tail)
set(glyph_symbols
    "${glyph_symbols_head}* Build-Depends-Package: ${CPACK_GLYPH_DEVELOPMENT_PACKAGE}\n${glyph_symbols_tail}")
file(WRITE ${CPACK_GLYPH_CONTROL_DIR}/symbols "${glyph_symbols}")
if(NOT glyph_substvars MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps gave no dependencies for ${glyph_objects}: ${glyph_substvars}")
endif()
set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")

file(WRITE ${CPACK_GLYPH_CONTROL_DIR}/shlibs "${glyph_shlibs}")
file(WRITE ${CPACK_GLYPH_CONTROL_DIR}/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
    ${CPACK_GLYPH_CONTROL_DIR}/shlibs ${CPACK_GLYPH_CONTROL_DIR}/symbols ${CPACK_GLYPH_CONTROL_DIR}/triggers)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# What lintian is told about the library package, each with its reason (library.lintian-overrides).
set(glyph_overrides_dir ${glyph_stage}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides)
file(MAKE_DIRECTORY ${glyph_overrides_dir})
file(COPY_FILE ${CMAKE_CURRENT_LIST_DIR}/library.lintian-overrides
     ${glyph_overrides_dir}/${CPACK_GLYPH_LIBRARY_PACKAGE})
