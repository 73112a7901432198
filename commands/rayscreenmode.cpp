// rayscreenmode width height fullscreen: re-opens the display in another
// mode.  The trace grid keeps its size and is stretched over the new
// viewport; every texture and flare sprite is uploaded again into the new
// GL context, under the names it had.  A refused call, also a full-screen
// mode the display does not have, prints nothing and leaves the display
// open as it was.

#include <cstdio>
#include <string>

#include "commands/commands.h"
#include "commands/option_scanner.h"
#include "display/grid.h"
#include "display/textures.h"
#include "display/window.h"
#include "flares/flares.h"
#include "scene/console.h"

int rayscreenmode_command(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 4) {
        return command_error(interp, "usage: rayscreenmode width height fullscreen");
    }
    int values[3];
    static const char *const value_names[] = {"width", "height", "fullscreen flag"};
    for (int k = 0; k < 3; k++) {
        if (!scan_integer(argv[k + 1], &values[k])) {
            return command_error(interp, "rayscreenmode: %s \"%s\" is not an integer",
                                 value_names[k], argv[k + 1]);
        }
    }
    int width = values[0], height = values[1], fullscreen = values[2];
    std::string why;
    if (!window_size_allowed(width, height, &why)) {
        return command_error(interp, "rayscreenmode: %d x %d %s", width, height, why.c_str());
    }
    if (!display_mode_available(width, height, fullscreen != 0)) {
        return command_error(interp,
                             "rayscreenmode: the display has no %d x %d full-screen mode at 32 "
                             "bits per pixel",
                             width, height);
    }
    chatter("%d %d %d SSSSSSSSSSSSSSSSSSSSSSSSSS\n", width, height, fullscreen);
    close_display();
    screen_width = width;
    screen_height = height;
    open_display(grid_width, grid_height, fullscreen != 0);
    // The new context starts without textures.
    reload_textures();
    reload_flare_textures();
    return TCL_OK;
}
