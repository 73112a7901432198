// The rayflare command: loads a flare sprite into a flare slot.
//
//   rayflare image.ppm -flare n -mul m -res size
//
// The image (a P6 PPM of at least 256 x 256 pixels, its top-left corner
// used) becomes the slot's GL texture: a new one the first time, the same
// one, overwritten, when the slot is loaded again.  The slot's flare sits at m / 256 of the
// way along the line from the screen centre through light 0, counted in
// whole grid widths (128 puts it on the light, 0 on the centre, -128 at
// the light's mirror image), as a square of size x size overlay units; a
// negative size turns the sprite half round, a size below 2 hides it.
// Loading a slot again replaces it.  A refused call prints nothing on
// standard output (but the reader's "BAD PPM:short file!"), uses no GL
// name and leaves every slot as it was.

#include <GL/gl.h>

#include <cstdio>
#include <string>

#include "commands/commands.h"
#include "commands/option_scanner.h"
#include "display/textures.h"
#include "flares/flares.h"
#include "scene/console.h"
#include "scene/ppm.h"
#include "scene/scene.h"

static const char rayflare_usage[] = "Usage: Flareload name.ppm -flare nr -mul nr ";

enum {
    option_flare,
    option_mul,
    option_res,
};

// In the order an unknown option's message lists them.
static const scan_option rayflare_options[] = {
    {"-flare", scan_ints, 1},
    {"-mul", scan_ints, 1},
    {"-res", scan_ints, 1},
};
static const int rayflare_option_count = sizeof rayflare_options / sizeof rayflare_options[0];

struct rayflare_call {
    std::string path;
    int path_given = 0;
    int flare = 0;
    int mul = 0;
    int res = 0;
};

static scan_result rayflare_option(void *ctx, Tcl_Interp *, int option, scan_target *target)
{
    rayflare_call *call = static_cast<rayflare_call *>(ctx);
    switch (option) {
    case option_flare: target->ints = &call->flare; break;
    case option_mul: target->ints = &call->mul; break;
    case option_res: target->ints = &call->res; break;
    }
    return scan_continue;
}

// The one word that is no option and no value is the image.
static scan_result rayflare_positional(void *ctx, Tcl_Interp *interp, const char *word)
{
    rayflare_call *call = static_cast<rayflare_call *>(ctx);
    if (call->path_given) {
        command_error(interp, "rayflare: extra word \"%s\": the image is already \"%s\"", word,
                      call->path.c_str());
        return scan_failed;
    }
    call->path = word;
    call->path_given = 1;
    return scan_continue;
}

// Uploads the texels as a texture of three components with linear
// filtering and no mipmaps, into the slot's texture when it has one (so a
// reload uses up no texture), else into a new one; prints the GL error
// state after each step (the errors are reported, not acted on).  Returns
// the name, which is left bound.
static GLuint upload_flare_texture(const uint8_t *texels, GLuint slot_texture)
{
    GLuint name = slot_texture;
    if (name == 0 || !glIsTexture(name)) glGenTextures(1, &name);
    chatter("Glget%d error %d\n", static_cast<int>(name), static_cast<int>(glGetError()));
    glBindTexture(GL_TEXTURE_2D, name);
    chatter("Glget error %d\n", static_cast<int>(glGetError()));
    upload_texture_as(texels, static_cast<int>(name));
    chatter("Glget error %d\n", static_cast<int>(glGetError()));
    return name;
}

void reload_flare_textures()
{
    for (int i = 0; i < max_flares; i++) {
        if (flare_texels[i] && flare_texture[i] != 0) {
            upload_texture_as(flare_texels[i], flare_texture[i]);
        }
    }
}

// Checks the slot, the image and the GL context, in that order, and
// reads the image before anything is printed or made, so that a refused
// call changes nothing.  The progress lines follow only for an image that
// will be used; the first two end without a newline and run on into the
// GL lines.  The texel block is kept for a later re-upload.
int rayflare_command(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc == 1) return usage_error(interp, rayflare_usage);

    rayflare_call call;
    const scan_handlers handlers = {rayflare_option, rayflare_positional};
    if (option_scanner(interp, argc, argv, rayflare_options, rayflare_option_count, &handlers,
                       &call) != TCL_OK) {
        return TCL_ERROR;
    }

    // Slot 0 is never drawn, so loading it would only use up a texture.
    if (call.flare < 1 || call.flare >= max_flares) {
        return command_error(interp, "rayflare: flare number %d is outside 1..%d", call.flare,
                             max_flares - 1);
    }
    if (call.path.empty()) {
        return command_error(interp, "rayflare: no image file given for flare %d", call.flare);
    }
    if (!gl_context_current()) return command_error(interp, "rayflare: no GL context");

    std::string error;
    uint8_t *texels = load_ppm_texels(call.path.c_str(), &error);
    if (!texels) {
        return command_error(interp, "rayflare: cannot load flare %d from \"%s\": %s", call.flare,
                             call.path.c_str(), error.c_str());
    }

    chatter(">%s -> %d -> %d", call.path.c_str(), call.flare, call.mul);
    chatter("lensflareload(%d) %s  - %d", call.flare, call.path.c_str(), call.mul);
    GLuint name = upload_flare_texture(texels, static_cast<GLuint>(flare_texture[call.flare]));
    delete[] flare_texels[call.flare];
    flare_texels[call.flare] = texels;

    flare_texture[call.flare] = static_cast<int32_t>(name);
    flare_mul[call.flare] = static_cast<float>(call.mul) / 256.0f;
    flare_half_size[call.flare] = call.res / 2;
    return TCL_OK;
}
