#!/usr/bin/env bash
# build.sh -- sets up, builds and runs glyph on Debian 12.
#   ./build.sh [-j N] COMMAND  N jobs (1 to 1024) for every build and test run (default: JOBS, else
#                              every core; -j N may follow the command too, but for editor)
# Each command first says which Debian packages it still needs, and how much apt reckons they
# take, then installs them (through sudo when not run as root) and builds.
#   ./build.sh editor [FOLDER [FILE]]
#                              build and run the icon editor glyphwr in FOLDER (default build/),
#                              where the library it takes on Enter, 'ICONS.$$$', is kept; FILE
#                              answers its first question
#   ./build.sh demo            build and run the menu demonstration glyphtry with the sample library
#   ./build.sh test            build and run every test (also under the sanitizers; the real-window
#                              runs under ThreadSanitizer too); the last line is the verdict,
#                              "N passed, N failed"
#   ./build.sh bench           build and run the benchmarks, which print their figures, and where an
#                              idle window's memory lies
#   ./build.sh web             build both programs for the browser and serve their page on
#                              http://127.0.0.1:8080/
#   ./build.sh package         build the Debian packages (CPack) build/glyph_VERSION_ARCH.deb (the
#                              programs), libglyphN_... (the shared library) and libglyph-dev_...
#                              (headers, static library, CMake and pkg-config files), then check
#                              them with lintian
#   ./build.sh fuzz [RUNS]     fuzz every reader for RUNS executions each (default 1,000,000) and
#                              print the figures; `test` runs each for 30 s
# SPDX-License-Identifier: MIT
set -euo pipefail
caller_dir=$PWD
cd "$(dirname "$0")"

usage() {
  echo "usage: ./build.sh [-j N] editor [FOLDER [FILE]] | demo | test | bench | package | web | fuzz [RUNS]" >&2
  exit 2
}
# The jobs of every build and test run: -j N (or -jN) before the command or after it (but not
# after editor's, whose arguments are glyphwr's), else JOBS, else every core.
jobs=${JOBS:-$(nproc)}
args=()
while [ $# -gt 0 ]; do
  if [ "${args[0]:-}" = editor ]; then
    args+=("$@")  # every argument after editor's is glyphwr's
    break
  fi
  case "$1" in
    -j) [ $# -ge 2 ] || usage; jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    *) args+=("$1"); shift ;;
  esac
done
set -- ${args[@]+"${args[@]}"}
command=${1:-}
# make hands its jobs out as tokens through a pipe, all written at its start: past what a pipe
# holds (65,535 here, 4,095 in a pipe the kernel gives one page) it waits on its own pipe for
# ever, with Ctrl-C blocked. No machine needs more than jobs_max.
jobs_max=1024
[ "$jobs" = "$(nproc)" ] && [ "$jobs" -gt "$jobs_max" ] && jobs=$jobs_max
if ! [[ $jobs =~ ^[1-9][0-9]{0,3}$ ]] || [ "$jobs" -gt "$jobs_max" ]; then
  echo "./build.sh: the number of jobs must be a whole number from 1 to $jobs_max, not '$jobs'" >&2
  usage
fi

# The window backends build against XCB (its render and shared-memory parts) and SDL's headers.
build_packages=(cmake g++ make pkg-config libxcb1-dev libxcb-render0-dev libxcb-shm0-dev libsdl2-dev libx11-dev zlib1g-dev libpng-dev console-setup-linux)
# weston shows the window of a session without X; SDL draws it there through Mesa's software GL.
# setfacl, getfacl (acl) and setfattr, getfattr (attr) give and judge what a saved file carries;
# the Debian packages' test judges them with lintian and reads their copyright file with
# python3-debian; abidw and abidiff (abigail-tools) hold libglyph.so.1 to the ABI the tree keeps;
# netpbm's own programs judge glyphlib's PBM; the desktop's own validators judge the menu entries
# (desktop-file-utils), the metainfo (appstream) and the MIME type (shared-mime-info, with gio of
# libglib2.0-bin to ask it); the editor's window tests count its frames through XCB's damage
# extension; clang-format checks the tree's layout.
test_packages=(python3 libgtest-dev xvfb xdotool imagemagick tmux x11-utils x11-apps mandoc dpkg-dev file clang libclang-rt-14-dev strace weston libgl1-mesa-dri acl attr lintian python3-debian abigail-tools netpbm desktop-file-utils appstream shared-mime-info libglib2.0-bin libxcb-damage0-dev clang-format)
# CPack's Debian generator finds the run-time dependencies with dpkg-shlibdeps, which needs file;
# lintian checks what it made.
package_packages=(dpkg-dev file lintian)
# The benchmarks (built only by `bench`, GLYPH_BENCH) watch windows through XCB's damage and test
# extensions.
bench_packages=(libxcb-damage0-dev libxcb-xtest0-dev x11-apps xvfb xdotool time)
# The web build: Debian's emscripten, Node for npm and the page's server, esbuild to bundle the
# page's script, brotli for the site's compressed copies (gzip is in every Debian), Chromium for
# its tests.
web_packages=(emscripten nodejs esbuild brotli chromium)

# Installs the Debian packages that are not installed yet, after saying which they are and what
# apt reckons they need (what is fetched, what the disk takes), with what they bring along.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "./build.sh $command needs these Debian packages, which are not installed: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install --assume-no "${missing[@]}" 2>/dev/null |
    grep -E '^(Need to get|After this operation)' || true
  echo "Installing them (apt-get install)."
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
}

build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

# The verdict of ./build.sh test: every test of every suite run, and every fuzz target, is counted
# as passed or failed. A failing suite does not stop the others; a build that fails stops the run
# and counts as one failure.
passed=0
failed=0
step=
run_tests() {
  local log summary rc=0
  log=$(mktemp)
  ctest --preset "$1" -j "$jobs" 2>&1 | tee "$log" || rc=$?
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1) || true
  rm -f "$log"
  local suite_passed=0 suite_failed=0
  if [[ $summary =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    suite_failed=${BASH_REMATCH[1]}
    suite_passed=$((BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
  # ctest failing with no test failed (no tests found, ctest itself stopped) is one failure.
  if ((rc != 0 && suite_failed == 0)); then
    echo "The $1 tests did not run to the end (ctest ended with $rc)."
    suite_failed=1
  fi
  passed=$((passed + suite_passed))
  failed=$((failed + suite_failed))
}
run_fuzzers() {
  tests/fuzz/run.sh "$1" 30 || true
  local line
  while IFS= read -r line; do
    case "$line" in
      *" BROKE") failed=$((failed + 1)) ;;
      ?*) passed=$((passed + 1)) ;;
    esac
  done <"$1/fuzz_work/summary.txt"
}
print_verdict() {
  local status=$?
  if ((status != 0)) && [ -n "$step" ]; then
    echo "$step failed (exit $status)."
    failed=$((failed + 1))
  fi
  echo "$passed passed, $failed failed"
  ((failed == 0)) || exit 1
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
  cmake --build --preset "$1" -j "$jobs" --target psf2font glyphlib >/dev/null
  # Debian's emscripten runs its JavaScript tools with the machine's Node, which finds their
  # modules only through NODE_PATH.
  export NODE_PATH=/usr/share/nodejs
  cmake --preset web -DGLYPH_HOST_BUILD="$PWD/build/$1" >/dev/null
  cmake --build --preset web -j "$jobs"
}

case "$command" in
  editor)
    shift
    install_missing "${build_packages[@]}"
    build release
    # The editor works in the folder given (relative to where build.sh was run), else in build/,
    # so the library it makes on Enter stays out of the checkout; options go to glyphwr.
    folder=build
    if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
      case "$1" in /*) folder=$1 ;; *) folder=$caller_dir/$1 ;; esac
      shift
    fi
    mkdir -p "$folder"
    glyphwr=$PWD/build/release/editor/glyphwr
    cd "$folder"
    exec "$glyphwr" "$@"
    ;;
  demo)
    install_missing "${build_packages[@]}"
    build release
    cd build/release/demo
    exec ./glyphtry
    ;;
  test)
    trap print_verdict EXIT
    step="Installing the packages"
    # All of them at once, the web build's too, so that one list and one figure come first.
    install_missing "${build_packages[@]}" "${test_packages[@]}" "${web_packages[@]}"
    step="The web build"
    build_web ci
    step="The ci build"
    cmake --preset ci -DGLYPH_WEB_TESTS=ON >/dev/null
    build ci
    step=
    run_tests ci
    step="The asan build"
    build asan
    step=
    run_tests asan
    # The real-window runs once more under ThreadSanitizer: the window, the driver and the
    # framebuffer have one owner thread.
    step="The tsan build"
    build tsan
    step=
    run_tests tsan
    # A short fuzz run of every reader, all at once, where clang can build the fuzzers.
    if command -v clang++ >/dev/null; then
      step="The fuzz build"
      build fuzz
      step=
      run_fuzzers build/fuzz
    fi
    ;;
  fuzz)
    install_missing "${build_packages[@]}" libgtest-dev clang libclang-rt-14-dev
    build fuzz
    tests/fuzz/run.sh --long build/fuzz "${2:-1000000}"
    ;;
  bench)
    install_missing "${build_packages[@]}" "${bench_packages[@]}" "${web_packages[@]}"
    cmake --preset release -DGLYPH_BENCH=ON >/dev/null
    cmake --build --preset release -j "$jobs"
    bench/run.sh build/release
    bench/memory.sh build/release
    build/release/bench/reader_bench tests/fuzz/text_reader/corpus \
      tests/fuzz/png_reader/corpus tests/fuzz/xbm_reader/corpus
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
    # shellcheck disable=SC2046
    lintian --fail-on error,warning $(sed 's|^|build/|' build/package/debian/package_files.txt)
    ;;
  *)
    usage
    ;;
esac
