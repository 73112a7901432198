// The rayctl command: run-time controls.
//
//   rayctl [-trace_quality n] [-lensflares n] [-force_fps n] [-command script]
//          [-index_shadows n] [-pixel_edges 0|1] [-fill gl|cpu]
//   rayctl -fill
//
// -command keeps the script text whole, of any length; an empty word
// clears it.  -fill with a path makes the frames from the next on filled
// by it; alone, it returns the path the next frame takes.  A refused call
// changes no setting.

#include <cstring>
#include <string>

#include "commands/commands.h"
#include "commands/option_scanner.h"
#include "display/fill_path.h"
#include "recon/block_walk.h"
#include "scene/settings.h"

static const char rayctl_usage[] = "Usage: rayctl -trace_quality n -lensflares n -force_fps";

enum {
    option_trace_quality,
    option_lensflares,
    option_force_fps,
    option_command,
    option_index_shadows,
    option_pixel_edges,
    option_fill,
};

// In the order an unknown option's message lists them.
static const scan_option rayctl_options[] = {
    {"-trace_quality", scan_ints, 1}, {"-lensflares", scan_ints, 1},
    {"-force_fps", scan_ints, 1},     {"-command", scan_text, 0},
    {"-index_shadows", scan_ints, 1}, {"-pixel_edges", scan_ints, 1},
    {"-fill", scan_text, 0},
};
static const int rayctl_option_count = sizeof rayctl_options / sizeof rayctl_options[0];

// The settings as the call leaves them, written back only if valid.
struct rayctl_call {
    int trace_quality;
    int lensflares;
    int force_fps;
    std::string frame_command;
    int index_shadows;
    int pixel_edges;
    std::string fill;  // the word after -fill
    int fill_given;
};

static scan_result rayctl_option(void *ctx, Tcl_Interp *, int option, scan_target *target)
{
    rayctl_call *call = static_cast<rayctl_call *>(ctx);
    switch (option) {
    case option_trace_quality: target->ints = &call->trace_quality; break;
    case option_lensflares: target->ints = &call->lensflares; break;
    case option_force_fps: target->ints = &call->force_fps; break;
    case option_command: target->text = &call->frame_command; break;
    case option_index_shadows: target->ints = &call->index_shadows; break;
    case option_pixel_edges: target->ints = &call->pixel_edges; break;
    case option_fill:
        target->text = &call->fill;
        call->fill_given = 1;
        break;
    }
    return scan_continue;
}

// A block edge below 1 would never advance across the screen; above the
// largest edge the corner cache has no room for the walk.  force_fps of 0
// or less is allowed and means no target frame rate.
int rayctl_command(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc == 1) return usage_error(interp, rayctl_usage);
    if (argc == 2 && std::strcmp(argv[1], "-fill") == 0) {
        Tcl_SetResult(interp, const_cast<char *>(fill_path_name(fill_for_frame(fill_asked))),
                      TCL_STATIC);
        return TCL_OK;
    }

    rayctl_call call = {trace_quality, lensflares,  force_fps, frame_command,
                        index_shadows, pixel_edges, "",        0};
    const scan_handlers handlers = {rayctl_option, nullptr};
    if (option_scanner(interp, argc, argv, rayctl_options, rayctl_option_count, &handlers, &call) !=
        TCL_OK) {
        return TCL_ERROR;
    }

    if (call.trace_quality < 1 || call.trace_quality > max_trace_quality) {
        return command_error(interp, "rayctl: -trace_quality %d is outside 1..%d",
                             call.trace_quality, max_trace_quality);
    }
    fill_path fill = fill_unset;
    if (call.fill_given) {
        fill = fill_path_named(call.fill.c_str());
        if (fill == fill_unset) {
            return command_error(interp, "rayctl: -fill must be gl or cpu, got \"%s\"",
                                 call.fill.c_str());
        }
    }
    trace_quality = call.trace_quality;
    lensflares = call.lensflares;
    force_fps = call.force_fps;
    frame_command.swap(call.frame_command);
    index_shadows = call.index_shadows;
    pixel_edges = call.pixel_edges != 0;
    if (fill != fill_unset) fill_asked = fill;
    return TCL_OK;
}
