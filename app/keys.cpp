// The key table.  Esc and closing the window are the window's own and end
// the program there.

#include "app/keys.h"

#include "platform/window_system.h"

// Space after the script limit suspended the per-frame command resumes it.
static void toggle_pause(loop_controls *c)
{
    // A suspension is undone whole: both flags are cleared, so one press resumes a command that
    // the script limit stopped, even if it was paused as well. Otherwise the press only flips
    // paused.
    if (c->suspended) {
        c->suspended = 0;
        c->paused = 0;
    } else {
        c->paused = !c->paused;
    }
}
static void step_frame(loop_controls *c)
{
    // Outside a pause '.' sets nothing. run_script_step clears step on every pass, so each press
    // runs the command at most once.
    if (c->paused) c->step = 1;
}
static void take_screenshot(loop_controls *c) { c->screenshot = 1; }
static void reload_scene(loop_controls *c) { c->reload = 1; }
static void reload_from_the_start(loop_controls *c)
{
    // reload_if_asked reads and clears both flags together, and it restarts the animation only
    // when the rebuild succeeds.
    c->reload = 1;
    c->restart_time = 1;
}
static void toggle_overlay(loop_controls *c) { c->overlay = !c->overlay; }
static void toggle_block_view(loop_controls *c) { c->block_view = !c->block_view; }

// Presses add up until the next pass. Two W presses and one S leave fly_forward at 1, which
// take_keys passes to fly_view and then sets back to 0.
static void fly_forward(loop_controls *c) { c->fly_forward++; }
static void fly_back(loop_controls *c) { c->fly_forward--; }
static void fly_left(loop_controls *c) { c->fly_right--; }
static void fly_right(loop_controls *c) { c->fly_right++; }
static void fly_down(loop_controls *c) { c->fly_up--; }
static void fly_up(loop_controls *c) { c->fly_up++; }
static void ask_print_view(loop_controls *c) { c->print_view = 1; }
static void ask_script_view(loop_controls *c) { c->script_view = 1; }

// One row per key code. A row whose label is null shares the help line of the row before it.
struct key_binding {
    // A platform key code, with any modifier ORed in, as in 'r' | key_control.
    intptr_t key;
    const char *label;  // null: a second key for the row above
    const char *help;
    void (*apply)(loop_controls *controls);
};

// The rows print in this order. apply_key uses the first row whose code matches, so a later row
// with the same code would never apply.
static const key_binding key_bindings[] = {
    {' ', "Space", "pause or resume the per-frame command (the picture keeps rendering)",
     toggle_pause},
    {'.', ".", "while paused: run the per-frame command once", step_frame},
    {key_f12, "F12", "write a numbered PNG screenshot into the scene's folder", take_screenshot},
    {key_f5, "F5, Ctrl-R", "rebuild the scene from its script now", reload_scene},
    {'r' | key_control, nullptr, nullptr, reload_scene},
    {key_f5 | key_shift, "Shift-F5", "the same, and the animation starts again from frame 0",
     reload_from_the_start},
    {key_f1, "F1", "show or hide the overlay: frame rate, grid, timings, last error",
     toggle_overlay},
    {'b', "B",
     "show or hide the block outlines: red object edges, cyan shadow edges, yellow shading",
     toggle_block_view},
    {'w', "W, S", "fly forward, back (a twentieth of the distance to the target a press)",
     fly_forward},
    {'s', nullptr, nullptr, fly_back},
    {'a', "A, D", "fly left, right", fly_left},
    {'d', nullptr, nullptr, fly_right},
    {'q', "Q, E", "fly down, up", fly_down},
    {'e', nullptr, nullptr, fly_up},
    {'p', "P", "print the raycam line of the current view, to paste into the script",
     ask_print_view},
    {'h', "H", "back to the script's camera", ask_script_view},
};

int apply_key(intptr_t key, loop_controls *controls)
{
    // The whole code is compared, modifier bits included. Shift-F5 therefore matches only its own
    // row and never F5's.
    for (const key_binding &b : key_bindings) {
        if (b.key == key) {
            b.apply(controls);
            return 1;
        }
    }
    // An unknown key leaves controls unchanged.
    return 0;
}

void print_key_help(FILE *to)
{
    for (const key_binding &b : key_bindings) {
        // A row with no label is skipped because the row above already names its key, as in "F5,
        // Ctrl-R".
        if (b.label) std::fprintf(to, "  %-16s %s\n", b.label, b.help);
    }
    // Mouse moves arrive through take_view_moves, not as key codes, so these lines are written out
    // by hand.
    std::fprintf(to, "  %-16s %s\n", "drag", "turn the view around the target (left button)");
    std::fprintf(to, "  %-16s %s\n", "wheel", "move toward the target or away");
    std::fprintf(to, "  %-16s %s\n", "Esc", "end the program");
}
