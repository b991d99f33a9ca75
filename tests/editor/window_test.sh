#!/usr/bin/env bash
# window_test.sh -- runs the built glyphwr in a real window on its own Xvfb, its terminal in a tmux
# pane of its own, with clicks made by xdotool: the saved bytes, the unechoed key reads, the
# window against the headless screen in a screenshot, and the ending signals.
#
# Usage: window_test.sh SCENARIO GLYPHWR HEADLESS_RUN WINDOW_PROBE WINDOW_CHANGES
#   edit_and_save      two icons edited with both buttons and a pick, SAVE with Enter: the file
#                      holds exactly the edits, and the window shows what the headless run shows
#   file_argument      glyphwr lib.icn: the name answers the load prompt, the library loads and
#                      an edit is saved to it
#   new_file_unechoed  the new-file question reads its keys unechoed; a new library starts blank
#                      (in a screenshot), and EXIT leaves without a save prompt
#   display_lost_server_ends, display_lost_client_killed, display_lost_window_destroyed
#                      the display goes away in the middle of editing (the X server ends, xkill,
#                      another client destroys the window): the edits can still be saved
#   kills              SIGKILL in the middle of four real saves, which strace slows down: the
#                      library is the old or the new one, whole
#   typed_ahead        keys typed ahead answer no later question; a UTF-8 save name is kept whole
#   no_at_question     N at the new-file question ends with the terminal at a line start
#   made_at_question   another program makes the new library while the new-file question waits:
#                      the save asks before it writes over it
#   kill_after_answer  a SIGKILL after the new-file answer leaves the terminal's modes as they were
#   signals_ending     SIGTERM and SIGHUP, Ctrl-C and Ctrl-\ (the last two typed), while editing or
#                      at the save prompt: the unsaved icons go to lib.icn.save, the library stays
#   signals_terminal_closed   closing the terminal's window hangs up: the icons are kept
#   signals_file_size_limit   a save over the file size limit: the prompt again, the library as it
#                             was, no leftovers
#   signals_rescue_names_taken  every rescue name beside the library another user's: the state folder
#   signals_huge_window  a window grown to 43692 x 32769 and to 65535 x 49151 takes clicks, and
#                      SIGTERM keeps the edits
#   signals_no_edits   nothing changed, nothing written
#   no_display         no display at all: the reason on standard error, exit code 1
#   first_picture      the window's first picture comes in one frame, with the editor's own
#                      cursor, not in a frame of its start followed by the picture
# Quiet when it passes. On failure it says what went wrong and shows the terminal, the editor's
# standard error and the last screenshot's mismatches. Its folder is removed either way;
# GLYPH_KEEP=1 keeps it, with the screenshots, for a look.
# SPDX-License-Identifier: MIT
set -euo pipefail

scenario=$1
glyphwr=$(realpath "$2")
headless_run=$(realpath "$3")
probe=$(realpath "$4")
changes=$(realpath "$5")
support="$(dirname "$(realpath "$0")")/../support"
# Under the sanitizers, a leak in the system's display libraries is not glyphwr's.
leaks="$(dirname "$(realpath "$0")")/../system_leaks.supp"
# A UTF-8 terminal, for the save name of accented letters.
export LC_ALL=C.UTF-8

work=$(mktemp -d "${TMPDIR:-/tmp}/glyphwr-window.XXXXXX")
socket="glyphwr-window-$$"
pane=editor
failed=0
# The editor's own folder, which holds nothing but what the test and the editor put there; and
# the state folder that a rescue falls back on, so that no test writes into the home folder.
folder=$work/folder
mkdir "$folder"
export XDG_STATE_HOME=$work/state
# shellcheck source=../support/private_display.sh
. "$support/private_display.sh"
# shellcheck source=../support/window_picture.sh
. "$support/window_picture.sh"
# Set by find_window: the editor's window, its area and where its picture lies.
# shellcheck disable=SC2034
window='' area='' picture=''

cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    stop_xvfb
    if [ "${GLYPH_KEEP:-0}" = 1 ]; then
        [ "$failed" = 0 ] || echo "--- screenshots and logs kept in $work" >&2
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT

fail() {
    failed=1
    echo "window_test $scenario: $*" >&2
    echo "--- terminal:" >&2
    tmux -L "$socket" capture-pane -p -t "$pane" >&2 2>/dev/null || true
    if [ -s "$folder/err" ]; then
        echo "--- standard error:" >&2
        head -c 2000 "$folder/err" >&2
    fi
    if [ -s "$work/shot.log" ]; then
        echo "--- the last screenshot:" >&2
        cat "$work/shot.log" >&2
    fi
    exit 1
}

# ---- icon libraries, byte by byte

# Writes the icon library $1: 32 records of 60 bytes, each of 20 rows of 3 bytes, a row's first
# column the top bit of its first byte. Every cell is clear but those named by the further
# arguments, "ICON,COLUMN,ROW" to set a cell and "-ICON,COLUMN,ROW" to clear it again, in turn.
write_library() {
    local file=$1 cell icon column row at bit i out=
    local -a bytes
    shift
    for ((i = 0; i < 1920; i++)); do bytes[i]=0; done
    for cell in "$@"; do
        IFS=, read -r icon column row <<<"${cell#-}"
        at=$(((icon - 1) * 60 + (row - 1) * 3 + (column - 1) / 8))
        bit=$((0x80 >> ((column - 1) % 8)))
        if [[ "$cell" == -* ]]; then
            bytes[at]=$((bytes[at] & ~bit))
        else
            bytes[at]=$((bytes[at] | bit))
        fi
    done
    for ((i = 0; i < 1920; i++)); do
        printf -v cell '\\%03o' "${bytes[i]}"
        out+=$cell
    done
    # shellcheck disable=SC2059 # the format is the bytes, as octal escapes
    printf "$out" >"$file"
}

# The lopsided library most cases load, so that a swapped row and column or a mirrored bit shows:
#   icon 1: (1,1) (2,1) (1,3) (24,20)      icon 2: column 1 whole, row 20 columns 1..12, (24,1)
#   icon 5: (3,2)                          icon 32: (24,1) (1,20)
test_library=("1,1,1" "1,2,1" "1,1,3" "1,24,20")
for ((r = 1; r <= 20; r++)); do test_library+=("2,1,$r"); done
for ((c = 1; c <= 12; c++)); do test_library+=("2,$c,20"); done
test_library+=("2,24,1" "5,3,2" "32,24,1" "32,1,20")
write_library "$work/test.icn" "${test_library[@]}"

# True when file $1 holds the same bytes as file $2.
same_bytes() { cmp -s -- "$1" "$2"; }

# ---- points of the editor's screen, and clicks on them

cell_x() { echo $((280 + 13 * ($1 - 1) + 6)); }  # the middle of a grid cell's interior
cell_y() { echo $((10 + 12 * ($1 - 1) + 6)); }
save_x=310 save_y=280  # on the SAVE button
exit_x=340 exit_y=280  # on the EXIT button

# Clicks on the clicks given, each "x,y,buttons" as the driver reads them (1 the left button, 2 the
# right), in the real window; and as the readings of a headless run, the press and its release.
click_all() {
    local click x y buttons
    for click in "$@"; do
        IFS=, read -r x y buttons <<<"$click"
        click_at "$x" "$y" "$([ "$buttons" = 2 ] && echo 3 || echo 1)"
    done
}
readings_of() {
    local click x y buttons
    for click in "$@"; do
        IFS=, read -r x y buttons <<<"$click"
        echo "$x,$y,$buttons" "$x,$y,0"
    done
}

# Edits of icon 1 with both buttons, a pick of icon 9 and an edit of it; and the cells they change.
two_icon_edits=("$(cell_x 24),$(cell_y 1),1" "$(cell_x 1),$(cell_y 1),2" "90,30,1"
    "$(cell_x 2),$(cell_y 19),1")
two_icon_cells=("1,24,1" "-1,1,1" "9,2,19")

# Runs the whole editor on the headless stand-in in the folder $1, given the input $2 and the
# pointer readings after it, and writes the picture its window would show at the end to $work/$3.
# Sets `headless_code` to its exit code.
headless_picture() {
    local where=$1 input=$2 picture_file=$work/$3
    shift 3
    headless_code=0
    (cd "$where" && printf '%b' "$input" |
        "$headless_run" "--picture=$picture_file" "$@" >"$work/headless.txt" 2>&1) ||
        headless_code=$?
}

# ---- the editor in its terminal

# Starts glyphwr in the pane, in its folder, after the shell commands $1 ("ulimit -f 1;"). Its
# process number goes to "pid", its exit code to "rc", the terminal's modes before and after it to
# "modes.before" and "modes.after", and "END" is printed after it, where the shell's prompt would
# come. Its standard error goes to the terminal, or with $2 = err to the file "err".
# `editor_arguments` (words without blanks or quotes) follow the program's name.
editor_arguments=
start_editor() {
    local errors=
    [ "${2:-}" != err ] || errors="2> err"
    # A server just told to end may still hold its socket for a moment: try again then.
    wait_for "the terminal to start" start_pane \
        "cd '$folder' && stty -g > modes.before; ${1:-} DISPLAY=$DISPLAY LSAN_OPTIONS=suppressions='$leaks' sh -c 'echo \$\$ > pid; exec \"$glyphwr\" $editor_arguments' $errors; echo \$? > rc; stty -g > modes.after; printf END; exec sleep 600"
}

load_prompt="Enter file name of icons to retrieve :"
save_prompt() { echo "Enter path & file name to save (default: $1 ) :"; }

# Answers the load prompt with the library $1 and waits for the editing window.
open_in_the_window() {
    wait_for "the load prompt" pane_has "$load_prompt"
    type_keys "$1"
    press_enter
    wait_for "the window" find_window '^glyphwr'
    sleep 0.3
}

# Starts the editor and answers its load prompt with a file that is not there.
start_at_the_new_file_question() {
    start_editor
    wait_for "the load prompt" pane_has "$load_prompt"
    type_keys new.icn
    press_enter
    wait_for "the new-file question" pane_has "Cannot find file.  Start new file (Y/N) ?"
}

exit_code_is() { [ -s "$folder/rc" ] && [ "$(cat "$folder/rc")" = "$1" ]; }
expect_exit_code() { wait_for "the editor to end with $1 (it ended with $(cat "$folder/rc" 2>/dev/null))" exit_code_is "$1"; }

# The terminal's modes after the editor are those it found.
expect_modes_kept() {
    wait_for "the modes after the editor" test -s "$folder/modes.after"
    same_bytes "$folder/modes.before" "$folder/modes.after" || fail "the terminal's modes were not restored"
}

editor_pid() { cat "$folder/pid"; }

# The names in the editor's folder, sorted, on one line.
folder_entries() { (cd "$folder" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' '); }

# Standard error holds exactly the line $1.
expect_error_line() {
    cmp -s "$folder/err" <(printf '%s\n' "$1") ||
        fail "standard error is not \"$1\" but \"$(head -c 500 "$folder/err")\""
}

# Loads the test library with standard error to "err", after the shell commands $1, and makes the
# two icon edits; lib.icn.expected is what they make of it.
load_and_edit() {
    cp "$work/test.icn" "$folder/lib.icn"
    write_library "$work/lib.icn.expected" "${test_library[@]}" "${two_icon_cells[@]}"
    start_editor "${1:-}" err
    open_in_the_window lib.icn
    click_all "${two_icon_edits[@]}"
    sleep 0.3
}

# Waits for the process $1 to be gone.
gone() { ! kill -0 "$1" 2>/dev/null; }

if [ "$scenario" = no_display ]; then
    # Without a display the editor says so on standard error and ends with 1, after the load
    # prompt. The time limit turns an editor that wrongly goes on, with no window to click in, into
    # a failure rather than a hang.
    rc=0
    (cd "$folder" && printf 'new.icn\ny' | env -u DISPLAY -u WAYLAND_DISPLAY \
        LSAN_OPTIONS=suppressions="$leaks" timeout -k 2 10 "$glyphwr" >out.txt 2>err) || rc=$?
    [ "$rc" = 1 ] || fail "the exit code is $rc, not 1"
    expect_error_line "glyphwr: no graphics display could be opened: neither DISPLAY nor WAYLAND_DISPLAY names a display"
    cmp -s "$folder/out.txt" <(printf '\nEnter file name of icons to retrieve : new.icn\nCannot find file.  Start new file (Y/N) ? \n') ||
        fail "the terminal shows: $(cat "$folder/out.txt")"
    exit 0
fi

start_xvfb 1280x1024

case "$scenario" in
    edit_and_save)
        # The headless run of the same clicks gives the picture; the pointer stays on the last
        # click, whose cursor the picture shows too.
        clicks=("$(cell_x 5),$(cell_y 6),1" "20,65,1" "$(cell_x 1),$(cell_y 1),2"
            "$(cell_x 24),$(cell_y 20),1")
        mkdir "$work/headless"
        cp "$work/test.icn" "$work/headless/lib.icn"
        # shellcheck disable=SC2046
        headless_picture "$work/headless" 'lib.icn\n' edited.ppm $(readings_of "${clicks[@]}")
        [ "$headless_code" = 250 ] || fail "the headless run ended with $headless_code, not at the end of its readings"

        cp "$work/test.icn" "$folder/lib.icn"
        start_editor
        open_in_the_window lib.icn
        click_all "${clicks[@]}"
        wait_for "the window to show the headless run's picture" picture_shows "$work/edited.ppm"

        click_at "$save_x" "$save_y"
        wait_for "the save prompt" pane_has "$(save_prompt lib.icn)"
        press_enter
        expect_exit_code 0
        write_library "$work/expected.icn" "${test_library[@]}" "1,5,6" "-2,1,1" "2,24,20"
        same_bytes "$folder/lib.icn" "$work/expected.icn" || fail "lib.icn does not hold exactly the edits"
        ;;
    file_argument)
        # glyphwr lib.icn: the name answers the load prompt as if typed, and the library loads.
        mkdir "$work/headless"
        cp "$work/test.icn" "$work/headless/lib.icn"
        headless_picture "$work/headless" 'lib.icn\n' loaded.ppm 600,300,0
        [ "$headless_code" = 250 ] || fail "the headless run ended with $headless_code, not at the end of its readings"
        cp "$work/test.icn" "$folder/lib.icn"
        editor_arguments=lib.icn
        start_editor
        wait_for "the window" find_window '^glyphwr'
        pane_has "$load_prompt lib.icn" || fail "the load prompt does not show its answer"
        point_at 600 300
        wait_for "the window to show the library" picture_shows "$work/loaded.ppm"
        click_all "$(cell_x 4),$(cell_y 5),1"
        click_at "$save_x" "$save_y"
        wait_for "the save prompt" pane_has "$(save_prompt lib.icn)"
        press_enter
        expect_exit_code 0
        write_library "$work/expected.icn" "${test_library[@]}" "1,4,5"
        same_bytes "$folder/lib.icn" "$work/expected.icn" || fail "lib.icn does not hold exactly the edit"
        ;;
    first_picture)
        # The window changes twice: the server paints its background as it maps it, and the first
        # frame comes, the whole picture with the editor's cursor. A frame of the editor's start
        # before it (the driver's own arrow, or the pointer where it was before the editor moved
        # it) would be followed by the picture a display frame later, and counted here.
        mkdir "$work/headless"
        cp "$work/test.icn" "$work/headless/lib.icn"
        # The pointer stays where the editor put it, on the grid's first cell.
        headless_picture "$work/headless" 'lib.icn\n' first.ppm 281,11,0
        [ "$headless_code" = 250 ] || fail "the headless run ended with $headless_code, not at the end of its readings"
        "$changes" >"$work/changes" 2>&1 &
        changes_pid=$!
        wait_for "the watch on the window" grep -q '^watching$' "$work/changes"
        cp "$work/test.icn" "$folder/lib.icn"
        start_editor
        open_in_the_window lib.icn
        wait_for "the window to show the headless run's picture" picture_shows "$work/first.ppm"
        sleep 1  # a frame after it would come within one display frame
        kill -TERM "$changes_pid"
        wait "$changes_pid" || fail "the watch failed: $(cat "$work/changes")"
        grep -qx 'changes 2' "$work/changes" ||
            fail "the window changed other than twice: $(tail -n 1 "$work/changes")"
        ;;
    new_file_unechoed)
        start_at_the_new_file_question
        # Neither the ignored key nor the answer shows.
        type_keys q
        sleep 0.2
        type_keys y
        wait_for "the window" find_window '^glyphwr'
        sleep 0.3
        shown=$(tmux -L "$socket" capture-pane -p -t "$pane")
        after=${shown#*"(Y/N) ?"}
        [ "$after" != "$shown" ] || fail "the question is not on the terminal"
        [ -z "$(tr -d ' \n' <<<"$after")" ] || fail "keys were echoed after the question: $after"
        # A new library is blank: the window shows what the headless run does, with the cursor on
        # the pixel that the pointer is moved to.
        point_at 600 300
        mkdir "$work/headless"
        headless_picture "$work/headless" 'new.icn\ny' new_library.ppm 600,300,0
        [ "$headless_code" = 250 ] || fail "the headless run ended with $headless_code, not at the end of its readings"
        wait_for "the window to show a new library" picture_shows "$work/new_library.ppm"
        # EXIT leaves without a save prompt, and writes nothing.
        click_at "$exit_x" "$exit_y"
        expect_exit_code 0
        ! pane_has "Enter path" || fail "EXIT asked for a save name"
        [ ! -e "$folder/new.icn" ] || fail "EXIT wrote new.icn"
        ;;
    display_lost_server_ends | display_lost_client_killed | display_lost_window_destroyed)
        # The editor says so, asks the save prompt on the terminal, saves the edits made, ends
        # with 0 and leaves the terminal's modes as it found them.
        cp "$work/test.icn" "$folder/lib.icn"
        start_editor
        open_in_the_window lib.icn
        click_all "$(cell_x 7),$(cell_y 3),1" "$(cell_x 20),$(cell_y 18),1"
        case "$scenario" in
            display_lost_server_ends) stop_xvfb ;;
            display_lost_client_killed) xkill -id "$window" >/dev/null ;;
            # Another client destroys the window, leaving the editor's connection whole.
            display_lost_window_destroyed) "$probe" destroy "$window" ;;
        esac
        wait_for "the editor to say the display is lost" \
            pane_has "glyphwr: the graphics display was lost; the icons can still be saved"
        wait_for "the save prompt" pane_has "$(save_prompt lib.icn)"
        press_enter
        expect_exit_code 0
        write_library "$work/expected.icn" "${test_library[@]}" 1,7,3 1,20,18
        same_bytes "$folder/lib.icn" "$work/expected.icn" || fail "lib.icn does not hold exactly the edits"
        expect_modes_kept
        ;;
    kills)
        # SIGKILL in the middle of real saves: strace slows the editor's file calls once it is at
        # the save prompt, and the kill comes at a different point of each save. The library is
        # the old or the new one, whole; what a killed save leaves is named for it, and the next
        # save removes it.
        cp "$work/test.icn" "$folder/lib.icn"
        cells=("${test_library[@]}")
        round_started() { [ -s "$folder/pid" ] && ! pane_has "Enter path & file name to save"; }
        round=0
        for delay in 0.005 0.060 0.110 0.400; do
            round=$((round + 1))
            rm -f "$folder/pid"
            command="cd '$folder' && DISPLAY=$DISPLAY LSAN_OPTIONS=suppressions='$leaks' sh -c 'echo \$\$ > pid; exec \"$glyphwr\"'; exec sleep 600"
            # Later rounds start afresh in the same pane: a server left without a session would
            # end, and a new one could race with its ending.
            if [ "$round" = 1 ]; then
                start_pane "$command"
            else
                tmux -L "$socket" respawn-pane -k -t "$pane" "$command"
            fi
            # The new editor has started once it has cleared the last round's save prompt.
            wait_for "round $round's editor" round_started
            open_in_the_window lib.icn
            click_all "$(cell_x $((round + 5))),$(cell_y $((round + 5))),1"
            click_at "$save_x" "$save_y"
            wait_for "round $round's save prompt" pane_has "$(save_prompt lib.icn)"
            pid=$(editor_pid)
            # The editor is no child of this script: its start time tells it from any process that
            # might get its number after it has ended, and the kill is for it alone.
            started=$(awk '{print $22}' "/proc/$pid/stat")
            # Each file call of the save takes 3 ms longer: about 120 ms for the whole save.
            strace -qq -o /dev/null -p "$pid" -e trace=openat,fchown,fchmod,write,fsync,rename,unlink \
                -e inject=openat,fchown,fchmod,write,fsync,rename,unlink:delay_enter=3000 2>/dev/null &
            tracer=$!
            wait_for "strace to follow the editor" grep -q '^TracerPid:[[:space:]]*[1-9]' "/proc/$pid/status"
            sleep 0.3  # it follows every thread of the editor before the delays begin
            press_enter
            sleep "$delay"
            if [ "$(awk '{print $22}' "/proc/$pid/stat" 2>/dev/null)" = "$started" ]; then
                kill -KILL "$pid" 2>/dev/null || true
            fi
            wait_for "round $round's editor to end" gone "$pid"
            wait "$tracer" 2>/dev/null || true

            write_library "$work/old.icn" "${cells[@]}"
            write_library "$work/new.icn" "${cells[@]}" "1,$((round + 5)),$((round + 5))"
            if same_bytes "$folder/lib.icn" "$work/new.icn"; then
                cells+=("1,$((round + 5)),$((round + 5))")
            else
                same_bytes "$folder/lib.icn" "$work/old.icn" ||
                    fail "round $round (a kill after $delay s): lib.icn is neither the old library nor the new"
            fi
            for name in "$folder"/.*glyph-save-*; do
                [ -e "$name" ] || continue
                [ "${name##*/}" = ".lib.icn.glyph-save-$pid.tmp" ] ||
                    fail "round $round: a killed save left ${name##*/}"
            done
        done
        # A save that is left alone still works and clears what the killed ones left.
        tmux -L "$socket" kill-session -t "$pane"
        headless_code=0
        # shellcheck disable=SC2046
        (cd "$folder" && printf 'lib.icn\n\n' | "$headless_run" \
            $(readings_of "$(cell_x 20),$(cell_y 15),1" "$save_x,$save_y,1") >"$work/headless.txt" 2>&1) ||
            headless_code=$?
        [ "$headless_code" = 0 ] || fail "the last save ended with $headless_code: $(cat "$work/headless.txt")"
        write_library "$work/new.icn" "${cells[@]}" 1,20,15
        same_bytes "$folder/lib.icn" "$work/new.icn" || fail "the last save did not write its edit"
        for name in "$folder"/.*glyph-save-*; do
            [ ! -e "$name" ] || fail "the last save left ${name##*/}"
        done
        ;;
    typed_ahead)
        # "yes" and Enter at the new-file question take only the y, and neither the rest nor what
        # is typed while the window is open becomes the save name. The save prompt starts its own
        # line, a UTF-8 name is kept whole, and the program leaves the terminal at the start of a
        # line and in its own modes.
        start_at_the_new_file_question
        send_keys y e s Enter
        wait_for "the window" find_window '^glyphwr'
        type_keys xyz
        sleep 0.3
        click_at "$save_x" "$save_y"
        wait_for "the save prompt on a line of its own" pane_has $'\n'"$(save_prompt new.icn)"
        sleep 0.5
        [ ! -e "$folder/rc" ] || fail "the save prompt did not wait"
        name=
        for ((i = 0; i < 40; i++)); do name+=$'\xc3\xa9'; done
        type_keys "$name"
        press_enter
        expect_exit_code 0
        [ "$(stat -c %s "$folder/$name" 2>/dev/null)" = 1920 ] || fail "no library of 1,920 bytes under the UTF-8 name"
        wait_for "the end at a line start" pane_has $'\nEND'
        expect_modes_kept
        [ ! -e "$folder/es" ] || fail "the keys typed ahead became a file name"
        [ ! -e "$folder/xyz$name" ] || fail "the keys typed in the window became part of the name"
        ;;
    no_at_question)
        # N ends the program with the terminal at the start of a line, so the shell's prompt does
        # not follow the question on its line.
        start_at_the_new_file_question
        type_keys n
        expect_exit_code 0
        wait_for "the end at a line start" pane_has $'(Y/N) ?\nEND'
        expect_modes_kept
        ;;
    made_at_question)
        # The file was not there when it was read; another program makes it while the user
        # answers. The save must ask, as for any change since the read (was: no question, the
        # other program's icons gone).
        start_at_the_new_file_question
        cp "$work/test.icn" "$folder/new.icn"
        type_keys y
        wait_for "the window" find_window '^glyphwr'
        sleep 0.3
        click_all "$(cell_x 4),$(cell_y 5),1"
        click_at "$save_x" "$save_y"
        wait_for "the save prompt" pane_has "$(save_prompt new.icn)"
        press_enter
        wait_for "the changed-file question" pane_has "The file has changed on disk since it was read. Overwrite it (Y/N) ?"
        type_keys n
        wait_for "the save prompt again" pane_has "(Y/N) ?"$'\n'"$(save_prompt new.icn)"
        type_keys mine.icn
        press_enter
        expect_exit_code 0
        same_bytes "$folder/new.icn" "$work/test.icn" || fail "the other program's new.icn was written over"
        write_library "$work/expected.icn" "1,4,5"
        same_bytes "$folder/mine.icn" "$work/expected.icn" || fail "mine.icn does not hold the edit"
        ;;
    kill_after_answer)
        # Raw mode lasts only while a key is read: after the y the terminal is back in its own
        # modes, so even a kill that no handler sees leaves it as it was.
        start_at_the_new_file_question
        type_keys y
        wait_for "the window" find_window '^glyphwr'
        kill -KILL "$(editor_pid)"
        expect_exit_code 137
        expect_modes_kept
        ;;
    signals_ending)
        # Each row: the signal, whether it comes at the save prompt, and the keys typed in the
        # terminal for it ("-" for a kill instead).
        rows=("TERM Terminated 15 no -"
            "HUP Hangup 1 yes -"
            "INT Interrupt 2 no C-c"
            "QUIT Quit 3 yes C-\\")
        for row in "${rows[@]}"; do
            read -r signal said number at_prompt keys <<<"$row"
            load_and_edit
            if [ "$at_prompt" = yes ]; then
                click_at "$save_x" "$save_y"
                wait_for "the save prompt" pane_has "$(save_prompt lib.icn)"
            fi
            if [ "$keys" = - ]; then kill "-$signal" "$(editor_pid)"; else send_keys "$keys"; fi
            expect_exit_code $((128 + number))
            expect_error_line "glyphwr: stopped ($said); the unsaved icons are in lib.icn.save"
            same_bytes "$folder/lib.icn.save" "$work/lib.icn.expected" || fail "SIG$signal: lib.icn.save does not hold the edits"
            same_bytes "$folder/lib.icn" "$work/test.icn" || fail "SIG$signal: lib.icn was changed"
            expect_modes_kept
            [ "$(folder_entries)" = "err lib.icn lib.icn.save modes.after modes.before pid rc " ] ||
                fail "SIG$signal: the folder holds $(folder_entries)"
            tmux -L "$socket" kill-server
            rm -f "$folder"/{err,lib.icn.save,modes.after,modes.before,pid,rc}
        done
        ;;
    signals_terminal_closed)
        # Closing the terminal's window hangs the terminal up: the editor gets SIGHUP with its
        # input gone.
        load_and_edit
        pid=$(editor_pid)
        tmux -L "$socket" kill-pane -t "$pane"
        wait_for "the editor to end" gone "$pid"
        same_bytes "$folder/lib.icn.save" "$work/lib.icn.expected" || fail "lib.icn.save does not hold the edits"
        same_bytes "$folder/lib.icn" "$work/test.icn" || fail "lib.icn was changed"
        expect_error_line "glyphwr: stopped (Hangup); the unsaved icons are in lib.icn.save"
        ;;
    signals_file_size_limit)
        # Under a file size limit of 1,024 bytes the save of 1,920 is a write error (101): the
        # write takes the limit's SIGXFSZ, so the prompt comes again with the icons kept. Nothing
        # of 1,920 bytes can be written anywhere under that limit: SIGTERM tries the rescue in
        # both places and says that the icons are lost, and why. No temporary file is left, and
        # the library is as it was.
        load_and_edit "ulimit -f 1;"
        click_at "$save_x" "$save_y"
        wait_for "the save prompt" pane_has "$(save_prompt lib.icn)"
        press_enter
        wait_for "the error and the prompt again" pane_has "Runtime error 101 at write lib.icn."$'\n'"$(save_prompt lib.icn)"
        kill -TERM "$(editor_pid)"
        expect_exit_code $((128 + 15))
        expect_error_line "glyphwr: stopped (Terminated); the unsaved icons are lost: they could not be written beside lib.icn (the file size limit is too small for them), nor in $work/state/glyph (the file size limit is too small for them)"
        same_bytes "$folder/lib.icn" "$work/test.icn" || fail "lib.icn was changed"
        wait_for "the modes after the editor" test -e "$folder/modes.after"
        [ "$(folder_entries)" = "err lib.icn modes.after modes.before pid rc " ] ||
            fail "the folder holds $(folder_entries)"
        ;;
    signals_rescue_names_taken)
        # Another user has taken every rescue name beside the library (nobody's links, all
        # thousand): a hang-up keeps the icons in the user's state folder and says where and why,
        # the links untouched.
        for ((k = 0; k <= 999; k++)); do
            link=$folder/lib.icn.save
            [ "$k" = 0 ] || link+=".$k"
            ln -s planted "$link"
            chown -h 65534:65534 "$link"
        done
        load_and_edit
        kill -HUP "$(editor_pid)"
        expect_exit_code $((128 + 1))
        expect_error_line "glyphwr: stopped (Hangup); not beside lib.icn (lib.icn.save and the 999 names after it are in use): the unsaved icons are in $XDG_STATE_HOME/glyph/lib.icn.save"
        same_bytes "$XDG_STATE_HOME/glyph/lib.icn.save" "$work/lib.icn.expected" ||
            fail "the state folder's lib.icn.save does not hold the edits"
        same_bytes "$folder/lib.icn" "$work/test.icn" || fail "lib.icn was changed"
        [ ! -e "$folder/planted" ] || fail "a link was followed"
        ;;
    signals_huge_window)
        # The window grown far past the screen: to 43692 x 32769, where each window pixel's
        # screen pixel once took a request of its own and the editor sent RENDER requests for
        # ever, deaf to clicks and signals, and to the largest, 65535 x 49151. Moved so that grid
        # cell (1, 6) shows (a window starts no further left than -32768), a click there still
        # sets it, and SIGTERM still keeps the edits.
        for size in "43692 32769" "65535 49151"; do
            read -r width height <<<"$size"
            load_and_edit
            write_library "$work/lib.icn.expected" "${test_library[@]}" "${two_icon_cells[@]}" 9,1,6
            # The cell's middle in the window, as the picture (the whole window height, 4:3)
            # scales it, put at screen point 600,500.
            picture_w=$((height * 4 / 3))
            [ "$picture_w" -le "$width" ] || picture_w=$width
            picture_h=$((picture_w * 3 / 4))
            wx=$(((width - picture_w) / 2 + (2 * $(cell_x 1) + 1) * picture_w / 1280))
            wy=$(((height - picture_h) / 2 + (2 * $(cell_y 6) + 1) * picture_h / 700))
            xdotool windowmove "$window" $((600 - wx)) $((500 - wy))
            xdotool windowsize "$window" "$width" "$height"
            xdotool mousemove 600 500
            sleep 0.1
            xdotool mousedown 1
            sleep 0.15
            xdotool mouseup 1
            sleep 0.3
            kill -TERM "$(editor_pid)"
            expect_exit_code 143
            expect_error_line "glyphwr: stopped (Terminated); the unsaved icons are in lib.icn.save"
            same_bytes "$folder/lib.icn.save" "$work/lib.icn.expected" ||
                fail "at $width x $height: lib.icn.save does not hold the edits and the click"
            same_bytes "$folder/lib.icn" "$work/test.icn" || fail "at $width x $height: lib.icn was changed"
            tmux -L "$socket" kill-server
            rm -f "$folder"/{err,lib.icn.save,modes.after,modes.before,pid,rc}
        done
        ;;
    signals_no_edits)
        # Nothing changed, nothing written.
        cp "$work/test.icn" "$folder/lib.icn"
        start_editor "" err
        open_in_the_window lib.icn
        click_all "$(cell_x 3),$(cell_y 3),2"  # a cell already clear
        kill -INT "$(editor_pid)"
        expect_exit_code $((128 + 2))
        [ ! -s "$folder/err" ] || fail "standard error holds: $(head -c 500 "$folder/err")"
        [ ! -e "$folder/lib.icn.save" ] || fail "a rescue file was written"
        same_bytes "$folder/lib.icn" "$work/test.icn" || fail "lib.icn was changed"
        ;;
    *)
        echo "window_test: unknown scenario $scenario" >&2
        exit 2
        ;;
esac
