# tmux_panes.sh -- for the terminal tests to source: a work folder and a private tmux server, both
# gone at exit, and the waits and failure report they share. Set `test_name` before sourcing.
# shellcheck shell=bash
# SPDX-License-Identifier: MIT

work=$(mktemp -d)
socket=glyph_${test_name}_$$

cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Says what went wrong and shows every file the panes wrote.
fail() {
    echo "$test_name: $*" >&2
    for f in "$work"/*; do echo "--- $f:" >&2; cat "$f" >&2 || true; done
    exit 1
}

# shellcheck source=waits.sh
. "$(dirname "${BASH_SOURCE[0]}")/waits.sh"
