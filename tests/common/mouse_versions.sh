#!/bin/sh
# mouse_versions.sh -- checks that each mouse library version defines exactly its own operations
editor_lib=$1
demo_lib=$2
defines() { nm -C --defined-only "$1" | grep -q " T glyph::$2("; }
status=0
defines "$editor_lib" MouseMoveTo || { echo "editor library lacks MouseMoveTo"; status=1; }
defines "$editor_lib" MouseSetRanges && { echo "editor library carries MouseSetRanges"; status=1; }
defines "$demo_lib" MouseSetRanges || { echo "demonstration library lacks MouseSetRanges"; status=1; }
defines "$demo_lib" MouseMoveTo && { echo "demonstration library carries MouseMoveTo"; status=1; }
exit $status
