#!/bin/sh
# Fails when one of the given programs loads a GL, SDL, Tcl/Tk or X library
# (by ldd): the tracer and what links only it must run without a window or
# an interpreter.
#
# Usage: tracer_links_alone.sh PROGRAM...
status=0
for program in "$@"; do
    if ! libraries=$(ldd "$program"); then
        echo "$program: ldd failed"
        status=1
        continue
    fi
    loaded=$(echo "$libraries" | grep -E 'lib(GL|GLX|EGL|OpenGL|GLdispatch|SDL2|tcl|tk|X11|xcb)[^ ]*\.so')
    if [ -n "$loaded" ]; then
        echo "$program loads:"
        echo "$loaded"
        status=1
    else
        echo "$program: $(echo "$libraries" | wc -l) libraries, none of GL, SDL, Tcl or X"
    fi
done
exit $status
