#!/usr/bin/env bash
# format_check.sh -- the tree's C++ as its own .clang-format lays it out: clang-format --dry-run
# names every file and line it would change, and the check fails when there is any.
# Usage: format_check.sh SOURCE_FOLDER
# SPDX-License-Identifier: MIT
set -euo pipefail
cd "$1"
command -v clang-format >/dev/null || { echo "format_check: clang-format is not installed" >&2; exit 1; }
# The files git keeps (a checkout); in a tree without git, every C++ file but the build folders'.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.hpp')
else
    mapfile -t files < <(find . -path ./build -prune -o -path ./node_modules -prune -o \
        \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print | sort)
fi
((${#files[@]})) || { echo "format_check: no C++ files found in $1" >&2; exit 1; }
if ! clang-format --style=file --dry-run -Werror "${files[@]}" 2>"${TMPDIR:-/tmp}/format_check.$$"; then
    head -n 40 "${TMPDIR:-/tmp}/format_check.$$" >&2
    rm -f "${TMPDIR:-/tmp}/format_check.$$"
    echo "format_check: the files above are not as .clang-format lays them out; run" >&2
    echo "  git ls-files '*.cpp' '*.h' '*.hpp' | xargs clang-format -i" >&2
    exit 1
fi
rm -f "${TMPDIR:-/tmp}/format_check.$$"
