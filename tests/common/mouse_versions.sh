#!/bin/sh
# mouse_versions.sh -- checks that each mouse library version defines exactly its own operations,
# and that the installed kit's archive defines all of them
# SPDX-License-Identifier: MIT
editor_lib=$1
demo_lib=$2
kit_lib=$3
defines() { nm -C --defined-only "$1" | grep -q " T glyph::$2("; }
status=0
defines "$editor_lib" MouseMoveTo || { echo "editor library lacks MouseMoveTo"; status=1; }
defines "$editor_lib" MouseSetRanges && { echo "editor library carries MouseSetRanges"; status=1; }
defines "$demo_lib" MouseSetRanges || { echo "demonstration library lacks MouseSetRanges"; status=1; }
defines "$demo_lib" MouseMoveTo && { echo "demonstration library carries MouseMoveTo"; status=1; }
for operation in MouseMoveTo MouseSetRanges MouseReset; do
    defines "$kit_lib" $operation || { echo "the kit's library lacks $operation"; status=1; }
done
exit $status
