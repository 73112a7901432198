// The raytex command: makes a named 256 x 256 texture and appends it to the
// texture table.
//
//   raytex name -perlin r g b freq oktaves
//   raytex name -ppm file.ppm
//
// A Perlin texture is noise of wavelength freq texels summed over oktaves
// octaves, tinted with (r, g, b) / 256.  A PPM texture is the top-left
// 256 x 256 pixels of a binary PPM image of at least that size.  With both
// options the texture is a Perlin one.  The texture's GL name is its slot,
// which materials carry into the tracer.  A refused call prints nothing,
// uses no GL name and appends nothing.

#include <cstdio>
#include <string>

#include "commands/commands.h"
#include "commands/option_scanner.h"
#include "display/textures.h"
#include "scene/console.h"
#include "scene/perlin.h"
#include "scene/ppm.h"
#include "scene/scene.h"

static const char raytex_usage[] = "Usage: raytex texturename -perlin r g b freq oktaves";

enum {
    option_perlin,
    option_ppm,
};

// In the order an unknown option's message lists them.
static const scan_option raytex_options[] = {
    {"-perlin", scan_ints, 5},
    {"-ppm", scan_text, 0},
};
static const int raytex_option_count = sizeof raytex_options / sizeof raytex_options[0];

// The values of "-perlin", in the order they are given.
enum {
    perlin_red,
    perlin_green,
    perlin_blue,
    perlin_freq,
    perlin_octaves,
    perlin_values,
};

// The most octaves a texture sums.  Octave k samples cells of freq / 2^(k+1)
// texels, so with freq 1 the 23rd octave puts column 255 at lattice
// coordinate 255 * 2^23, the last that fits an int; later octaves weigh
// less than 2^-22 of the first, too little for a byte to show.
static const int max_perlin_octaves = 23;

struct raytex_call {
    std::string name;
    int perlin_given = 0;
    int perlin[perlin_values] = {};
    int ppm_given = 0;
    std::string ppm_path;
};

static scan_result raytex_option(void *ctx, Tcl_Interp *, int option, scan_target *target)
{
    raytex_call *call = static_cast<raytex_call *>(ctx);
    switch (option) {
    case option_perlin:
        call->perlin_given = 1;
        target->ints = call->perlin;
        break;
    case option_ppm:
        call->ppm_given = 1;
        target->text = &call->ppm_path;
        break;
    }
    return scan_continue;
}

// The one word that is no option and no value names the texture.
static scan_result raytex_positional(void *ctx, Tcl_Interp *interp, const char *word)
{
    raytex_call *call = static_cast<raytex_call *>(ctx);
    if (!call->name.empty()) {
        command_error(interp, "raytex: extra word \"%s\": the texture is already named \"%s\"",
                      word, call->name.c_str());
        return scan_failed;
    }
    call->name = word;
    return scan_continue;
}

// Checks the values of "-perlin".  Returns TCL_ERROR with the reason as
// the result.
static int check_perlin(Tcl_Interp *interp, const raytex_call &call)
{
    static const char *const color_names[] = {"red", "green", "blue"};
    for (int c = perlin_red; c <= perlin_blue; c++) {
        if (call.perlin[c] < 0) {
            return command_error(interp,
                                 "raytex: %s component %d of texture \"%s\" is negative "
                                 "(0 .. 256, 256 for full strength)",
                                 color_names[c], call.perlin[c], call.name.c_str());
        }
    }
    if (call.perlin[perlin_freq] <= 0) {
        return command_error(interp,
                             "raytex: wavelength %d of texture \"%s\" is not a positive "
                             "number of texels",
                             call.perlin[perlin_freq], call.name.c_str());
    }
    int octaves = call.perlin[perlin_octaves];
    if (octaves < 0 || octaves > max_perlin_octaves) {
        return command_error(interp, "raytex: octave count %d of texture \"%s\" is outside 0..%d",
                             octaves, call.name.c_str(), max_perlin_octaves);
    }
    return TCL_OK;
}

int raytex_command(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc == 1) return usage_error(interp, raytex_usage);

    raytex_call call;
    const scan_handlers handlers = {raytex_option, raytex_positional};
    if (option_scanner(interp, argc, argv, raytex_options, raytex_option_count, &handlers, &call) !=
        TCL_OK) {
        return TCL_ERROR;
    }

    if (call.name.empty()) return command_error(interp, "raytex: no texture name given");
    if (call.name.size() > name_size - 1) {
        return command_error(interp, "raytex: texture name \"%s\" is longer than %d characters",
                             call.name.c_str(), name_size - 1);
    }
    if (call.perlin_given) {
        if (check_perlin(interp, call) != TCL_OK) {
            return TCL_ERROR;
        }
    } else if (call.ppm_given) {
        if (call.ppm_path.empty()) {
            return command_error(interp, "raytex: -ppm of texture \"%s\" needs a file name",
                                 call.name.c_str());
        }
    } else {
        return command_error(interp,
                             "raytex: texture \"%s\" needs -perlin r g b freq oktaves "
                             "or -ppm file",
                             call.name.c_str());
    }
    if (texture_count >= max_textures) {
        return command_error(interp, "raytex: the texture table is full (%d textures)",
                             max_textures - first_script_texture);
    }
    if (!gl_context_current()) return command_error(interp, "raytex: no GL context");

    uint8_t *texels;
    if (call.perlin_given) {
        texels = make_perlin_texture(
            call.perlin[perlin_octaves], static_cast<float>(call.perlin[perlin_freq]),
            call.perlin[perlin_blue], call.perlin[perlin_green], call.perlin[perlin_red]);
    } else {
        std::string error;
        texels = load_ppm_texels(call.ppm_path.c_str(), &error);
        if (!texels) {
            return command_error(interp, "raytex: cannot make texture \"%s\" from \"%s\": %s",
                                 call.name.c_str(), call.ppm_path.c_str(), error.c_str());
        }
    }

    // The block lives as long as the program: materials point into it.
    texture_entry *entry = &texture_table[texture_count];
    entry->pixels = texels;
    entry->texture_id = upload_texture(texels);
    std::snprintf(entry->name, name_size, "%s", call.name.c_str());
    if (call.perlin_given) {
        chatter("TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT %d\n", entry->texture_id);
    }
    texture_count++;
    return TCL_OK;
}
