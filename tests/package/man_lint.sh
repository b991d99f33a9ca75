#!/usr/bin/env bash
# man_lint.sh -- one manual page through mandoc's checker: clean means no message at all, except
# that a reference to another page of the kit beside it counts as found even before that page is
# installed where mandoc looks, and a note that the machine's manual database is out of date.
# Usage: man_lint.sh PAGE
# SPDX-License-Identifier: MIT
set -uo pipefail
page=$1
folder=$(dirname "$page")
status=0
messages=$(mandoc -T lint "$page" 2>&1) || status=$?
left=
while IFS= read -r line; do
    [ -n "$line" ] || continue
    # About the machine's manual database, not the page: the page it names is there.
    [[ $line =~ ^mandoc:\ outdated\ mandoc\.db\ lacks ]] && continue
    if [[ $line =~ STYLE:\ referenced\ manual\ not\ found:\ Xr\ ([^ ]+)\ ([0-9])$ ]] &&
        [ -f "$folder/${BASH_REMATCH[1]}.${BASH_REMATCH[2]}" ]; then
        continue
    fi
    left+="$line"$'\n'
done < <(sed 's/ ([0-9]* times)$//' <<<"$messages")
# Exit 1 is mandoc's code for style messages only, which may all have been references of the kit.
if [ -z "$left" ] && { [ "$status" = 0 ] || [ "$status" = 1 ]; }; then exit 0; fi
echo "man_lint: $page (mandoc exit $status):" >&2
printf '%s' "${left:-$messages}" >&2
exit 1
