// Moving the camera from the window: orbit around the target by dragging,
// dolly with the wheel, fly with keys, print the view as a raycam line,
// and go back to the script's camera.  The moves act on the raycam points,
// so a per-frame command that calls raycam -from or -lookat wins over them
// in every frame it does.
#pragma once

#include <cstdio>

#include "scene/vec.h"

struct view_navigation {
    int moved;                        // the user's view replaces the script's
    vec3 script_from, script_lookat;  // the camera as the script left it
    vec3 from, lookat;                // the user's view, while moved
};

// Turns the eye around the target: dx pixels around the up axis, dy
// pixels over and under it (never across the pole).
void orbit_view(view_navigation *nav, int dx, int dy);
// Moves the eye toward the target (steps > 0) or away, a seventh of the
// distance a step, never onto it.
void dolly_view(view_navigation *nav, int steps);
// Moves eye and target together, a twentieth of their distance per step:
// forward along the view, right and up across it (negative: the other
// way).
void fly_view(view_navigation *nav, int forward, int right, int up);
// The raycam line of the current view, for pasting into a script.
void print_view(FILE *to);
// The script's camera again; the user's view is forgotten.
void return_to_script_view(view_navigation *nav);
// After the script built the scene again: its camera is the script's
// camera, and the user's view, if moved, goes back over it.
void keep_view_over_rebuild(view_navigation *nav);
