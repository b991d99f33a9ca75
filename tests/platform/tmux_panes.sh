# tmux_panes.sh -- for the terminal tests to source: a work folder and a private tmux server, both
# gone at exit, and the waits and failure report they share. Set `test_name` before sourcing.
# shellcheck shell=bash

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

# Waits up to 10 s for file $1 to hold the text $2 (with $2 empty: to hold anything).
wait_for() {
    local i
    for ((i = 0; i < 100; i++)); do
        if [ -s "$1" ] && grep -qF -- "$2" "$1"; then return 0; fi
        sleep 0.1
    done
    fail "no '$2' in $1"
}
