#!/bin/sh
# The include check (scripts/check-layers): the sources pass it, and a
# tree with one include from a lower folder to a higher one fails it with
# the file, the line and both folders named.
#
# Usage: check_layers_test.sh SOURCE_DIR
check="$1/scripts/check-layers"
if ! "$check" "$1"; then
    echo "the sources include across the layers"
    exit 1
fi
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/trace" "$tree/display" "$tree/tests"
printf '#include "display/grid.h"\n' > "$tree/display/grid.cpp"
printf '#include "trace/ray.h"\n#include "display/grid.h"\n' > "$tree/display/frame.cpp"
printf '#include "trace/ray.h"\n\n#include "display/window.h"\n' > "$tree/tests/frame_test.cpp"
if ! "$check" "$tree"; then
    echo "a tree whose includes all run downward failed the check"
    exit 1
fi
printf '// A tracer file that reaches up.\n#include "trace/ray.h"\n  #  include "display/grid.h"\n' > "$tree/trace/shading.cpp"
if report=$("$check" "$tree"); then
    echo "trace/shading.cpp includes display/grid.h, and the check passed"
    exit 1
fi
case "$report" in
*"trace/shading.cpp:3: includes display/grid.h, but trace/ lies below display/"*) ;;
*) echo "the report does not name the file, line and folders:"; echo "$report"; exit 1 ;;
esac
echo "ok"
