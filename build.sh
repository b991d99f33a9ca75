#!/usr/bin/env bash
# build.sh -- sets up, builds and runs glyph on Debian 12.
#   ./build.sh editor [args]   build and run the icon editor glyphwr
#   ./build.sh demo            build and run the menu demonstration glyphtry with the sample library
#   ./build.sh test            build and run every test (also under the sanitizers; the real-window
#                              runs under ThreadSanitizer too)
#   ./build.sh bench           build and run the benchmarks, which print their figures
#   ./build.sh web             build both programs for the browser and serve their page on
#                              http://127.0.0.1:8080/
#   ./build.sh package         build the Debian package build/glyph_VERSION_ARCH.deb (CPack)
#   ./build.sh fuzz [RUNS]     fuzz every reader for RUNS executions each (default 1,000,000) and
#                              print the figures; `test` runs each for 30 s
set -euo pipefail
cd "$(dirname "$0")"

# The window backends build against XCB (its render and shared-memory parts) and SDL's headers;
# the benchmarks watch windows through XCB's damage and test extensions.
build_packages=(cmake g++ make pkg-config libxcb1-dev libxcb-render0-dev libxcb-shm0-dev libxcb-damage0-dev libxcb-xtest0-dev libsdl2-dev libx11-dev zlib1g-dev libpng-dev console-setup-linux)
# weston shows the window of a session without X; SDL draws it there through Mesa's software GL.
test_packages=(libgtest-dev xvfb xdotool imagemagick tmux x11-utils x11-apps mandoc dpkg-dev file clang libclang-rt-14-dev strace weston libgl1-mesa-dri)
# CPack's Debian generator finds the run-time dependencies with dpkg-shlibdeps, which needs file.
package_packages=(dpkg-dev file)
bench_packages=(libbenchmark-dev x11-apps xvfb xdotool time)
# The web build: Debian's emscripten, Node for npm and the page's server, brotli for the site's
# compressed copies (gzip is in every Debian), Chromium for its tests.
web_packages=(emscripten nodejs brotli chromium)

# Installs the Debian packages that are not installed yet.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
}

build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$(nproc)"
}

# The page's packages, exactly as package-lock.json pins them.
install_npm_packages() {
  command -v npm >/dev/null || install_missing npm
  if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund --loglevel=error >/dev/null
  fi
}

# Builds both programs for the browser into build/web/site. The build-time tools (the font
# converter, glyphlib for the sample library) run on this machine: they come from the desktop
# build named by $1.
build_web() {
  install_missing "${build_packages[@]}" "${web_packages[@]}"
  install_npm_packages
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$(nproc)" --target psf2font glyphlib >/dev/null
  # Debian's emscripten runs its JavaScript tools with the machine's Node, which finds their
  # modules only through NODE_PATH.
  export NODE_PATH=/usr/share/nodejs
  cmake --preset web -DGLYPH_HOST_BUILD="$PWD/build/$1" >/dev/null
  cmake --build --preset web -j "$(nproc)"
}

case "${1:-}" in
  editor)
    shift
    install_missing "${build_packages[@]}"
    build release
    exec build/release/editor/glyphwr "$@"
    ;;
  demo)
    install_missing "${build_packages[@]}"
    build release
    cd build/release/demo
    exec ./glyphtry
    ;;
  test)
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    build_web ci
    cmake --preset ci -DGLYPH_WEB_TESTS=ON >/dev/null
    build ci
    ctest --preset ci -j "$(nproc)"
    build asan
    ctest --preset asan -j "$(nproc)"
    # The real-window runs once more under ThreadSanitizer: the window, the driver and the
    # framebuffer have one owner thread.
    build tsan
    ctest --preset tsan -j "$(nproc)"
    # A short fuzz run of every reader, all at once, where clang can build the fuzzers.
    if command -v clang++ >/dev/null; then
      build fuzz
      tests/fuzz/run.sh build/fuzz 30
    fi
    ;;
  fuzz)
    install_missing "${build_packages[@]}" libgtest-dev clang libclang-rt-14-dev
    build fuzz
    tests/fuzz/run.sh --long build/fuzz "${2:-1000000}"
    ;;
  bench)
    install_missing "${build_packages[@]}" "${bench_packages[@]}"
    build release
    bench/run.sh build/release
    build_web release >/dev/null
    GLYPH_CLK_TCK="$(getconf CLK_TCK)" node bench/web_idle.mjs build/web/site
    node bench/web_load.mjs build/web/site
    ;;
  web)
    build_web release
    exec node tools/serve.mjs build/web/site 8080
    ;;
  package)
    install_missing "${build_packages[@]}" "${package_packages[@]}"
    build package
    cpack --preset package
    ;;
  *)
    echo "usage: ./build.sh editor | demo | test | bench | package | web | fuzz [RUNS]" >&2
    exit 2
    ;;
esac
