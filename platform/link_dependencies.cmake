# link_dependencies.cmake -- installed as glyphPlatformDependencies.cmake beside glyphConfig.cmake,
# which includes it: the place to find, for programs built against the installed kit, the imported
# targets of what the window platform's archive links privately. Today it finds nothing and holds
# only this note: the backends link the XCB libraries by name, which glyphConfig.cmake's
# INTERFACE_LINK_LIBRARIES carry as they are, and SDL is loaded at run time. A backend that links
# an imported target privately adds its find_dependency() here, in step with glyph_platform's
# private links in CMakeLists.txt beside this file.
# SPDX-License-Identifier: MIT
