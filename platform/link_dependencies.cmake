# link_dependencies.cmake -- for programs built against the installed kit: finds what the window
# platform's archive links privately, so its imported targets exist when glyph::platform is linked.
# Installed beside glyphConfig.cmake, which includes it. Keep it in step with the private links of
# glyph_platform in CMakeLists.txt here.
find_dependency(SDL2)
find_dependency(X11)
find_dependency(Threads)
