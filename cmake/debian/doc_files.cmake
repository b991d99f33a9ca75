# doc_files.cmake -- run by CPack once it has staged every component, before it makes the
# packages: each package's copyright file and Debian changelog, into /usr/share/doc/PACKAGE of its
# staged tree (CPACK_GLYPH_DOC_DIRS: COMPONENT/usr/share/doc/PACKAGE for each). They belong to the
# Debian packages alone, so no cmake --install puts them down. file(COPY), unlike file(INSTALL),
# takes no DESTDIR, which CPack leaves set from its install.
# SPDX-License-Identifier: MIT
foreach(doc_dir ${CPACK_GLYPH_DOC_DIRS})
  string(FIND ${doc_dir} "/" slash)
  string(SUBSTRING ${doc_dir} 0 ${slash} component)
  list(FIND CPACK_COMPONENTS_ALL ${component} packaged)
  if(packaged EQUAL -1)
    continue()
  endif()
  file(COPY ${CPACK_GLYPH_DOC_FILES} DESTINATION ${CPACK_TEMPORARY_DIRECTORY}/${doc_dir}
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
