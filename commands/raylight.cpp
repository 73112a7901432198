// The raylight command: creates, changes and removes point lights.
//
//   raylight n [-position x y z] [-color r g b] [-maxdist d] [-remove]
//
// A light is addressed by its slot number and changed in place, so a
// per-frame command can move it.  Naming a number whose slot is empty
// creates a black light there; naming another number switches to that
// light.  -remove removes the current light; options after it need a light
// number first.  A refused call changes no light: the call works on a copy
// of the slots and writes it back at the end.

#include <cstdio>

#include "commands/commands.h"
#include "commands/option_scanner.h"
#include "scene/scene.h"

static const char raylight_usage[] =
    "Usage: raylight lightnr -position x y z -color r g b -maxdist n";

enum {
    option_position,
    option_color,
    option_maxdist,
    option_remove,
};

// Compared in this order.
static const scan_option raylight_options[] = {
    {"-position", scan_floats, 3},
    {"-color", scan_floats, 3},
    {"-maxdist", scan_floats, 1},
    {"-remove", scan_flag, 0},
};
static const int raylight_option_count = sizeof raylight_options / sizeof raylight_options[0];

// One slot as the call leaves it.
struct staged_light {
    int present;  // the slot holds a light
    light values;
};

struct raylight_call {
    staged_light slots[max_lights];
    int current = -1;  // light being set; -1 until a number is named
    int removed = 0;   // the current light was removed
};

static scan_result raylight_option(void *ctx, Tcl_Interp *interp, int option, scan_target *target)
{
    raylight_call *call = static_cast<raylight_call *>(ctx);
    if (call->current < 0) {
        command_error(interp, "raylight: %s comes before a light number",
                      raylight_options[option].name);
        return scan_failed;
    }
    if (call->removed) {
        command_error(interp, "raylight: %s comes after -remove of light %d: name a light first",
                      raylight_options[option].name, call->current);
        return scan_failed;
    }
    light *values = &call->slots[call->current].values;
    switch (option) {
    case option_position: target->floats = &values->position.x; break;
    case option_color: target->floats = &values->color.x; break;
    case option_maxdist: target->floats = &values->maxdist; break;
    case option_remove:
        call->slots[call->current].present = 0;
        call->removed = 1;
        break;
    }
    return scan_continue;
}

// A light number, an integer (a fraction is cut off).  Numbers beyond the
// slots, negative ones included, are refused.
static scan_result raylight_positional(void *ctx, Tcl_Interp *interp, const char *word)
{
    raylight_call *call = static_cast<raylight_call *>(ctx);
    int number;
    if (!scan_integer(word, &number)) {
        command_error(interp, "raylight: light number \"%s\" is not an integer", word);
        return scan_failed;
    }
    if (number < 0 || number >= max_lights) {
        command_error(interp, "raylight: light number %s is outside 0..%d", word, max_lights - 1);
        return scan_failed;
    }
    // Said once a run for each number: a per-frame command that moves such
    // a light does not repeat it every frame.
    static bool warned[max_lights];
    if (number >= shading_lights && !warned[number]) {
        warned[number] = true;
        std::fprintf(stderr,
                     "raylight: light %d is kept but lights nothing: only lights 0..%d take part "
                     "in shading\n",
                     number, shading_lights - 1);
    }
    staged_light *slot = &call->slots[number];
    if (!slot->present) {
        slot->present = 1;
        slot->values = light{vec3{0, 0, 0}, vec3{0, 0, 0}, default_maxdist};
    }
    call->current = number;
    call->removed = 0;
    return scan_continue;
}

// Writes the staged slots back: lights that stay keep their record (and
// its address), new ones get a record, removed ones are freed.
static void commit_lights(const raylight_call *call)
{
    for (int i = 0; i < max_lights; i++) {
        const staged_light &slot = call->slots[i];
        if (!slot.present) {
            delete light_slots[i];
            light_slots[i] = nullptr;
        } else if (light_slots[i]) {
            *light_slots[i] = slot.values;
        } else {
            const light &v = slot.values;
            light_slots[i] = create_light(v.position.x, v.position.y, v.position.z, v.color.x,
                                          v.color.y, v.color.z);
            light_slots[i]->maxdist = v.maxdist;
        }
    }
}

int raylight_command(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc == 1) return usage_error(interp, raylight_usage);

    raylight_call call;
    for (int i = 0; i < max_lights; i++) {
        call.slots[i].present = light_slots[i] != nullptr;
        if (light_slots[i]) call.slots[i].values = *light_slots[i];
    }
    const scan_handlers handlers = {raylight_option, raylight_positional};
    if (option_scanner(interp, argc, argv, raylight_options, raylight_option_count, &handlers,
                       &call) != TCL_OK) {
        return TCL_ERROR;
    }
    commit_lights(&call);
    return TCL_OK;
}
