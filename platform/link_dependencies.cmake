# link_dependencies.cmake -- for programs built against the installed kit: finds what the window
# platform's archive links privately, so its imported targets exist when glyph::platform is linked.
# Installed beside glyphConfig.cmake, which includes it. Keep it in step with the private links of
# glyph_platform in CMakeLists.txt here.
# The window backends link only the XCB libraries, by name (SDL is loaded at run time), so there
# is nothing to find.
