#!/usr/bin/env bash
# build.sh -- sets up, builds and runs glyph on Debian 12.
#   ./build.sh editor [args]   build and run the icon editor glyphwr
#   ./build.sh demo            build and run the menu demonstration glyphtry with the sample library
#   ./build.sh test            build and run every test (also under the sanitizers)
#   ./build.sh bench           build and run the benchmarks, which print their figures
#   ./build.sh package         build the Debian package build/glyph_VERSION_ARCH.deb (CPack)
set -euo pipefail
cd "$(dirname "$0")"

build_packages=(cmake g++ make pkg-config libsdl2-dev libx11-dev libxrender-dev zlib1g-dev libpng-dev console-setup-linux)
test_packages=(libgtest-dev xvfb xdotool imagemagick tmux x11-utils x11-apps mandoc dpkg-dev file strace)
# CPack's Debian generator finds the run-time dependencies with dpkg-shlibdeps, which needs file.
package_packages=(dpkg-dev file)
bench_packages=(libbenchmark-dev x11-apps xvfb xdotool time)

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
    build ci
    ctest --preset ci -j "$(nproc)"
    build asan
    ctest --preset asan -j "$(nproc)"
    ;;
  bench)
    install_missing "${build_packages[@]}" "${bench_packages[@]}"
    build release
    bench/run.sh build/release
    ;;
  package)
    install_missing "${build_packages[@]}" "${package_packages[@]}"
    build package
    cpack --preset package
    ;;
  *)
    echo "usage: ./build.sh editor | demo | test | bench | package" >&2
    exit 2
    ;;
esac
