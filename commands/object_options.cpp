// The object options shared by the commands that make or change objects.

#include "commands/object_options.h"

#include <cstdio>

#include "commands/option_scanner.h"
#include "scene/console.h"
#include "trace/primitives.h"
#include "trace/shading.h"

// These values index object_options, so the enum and the table must keep the same order; error
// messages print object_options[option].name.
enum {
    option_create,
    option_auxcreate,
    option_material,
    option_center,
    option_radius,
    option_normal,
    option_mov,
    option_v0,
    option_v1,
    option_v2,
};

// In the order an unknown option's message lists them.
static const scan_option object_options[] = {
    {"-create", scan_immediate, 0},     // arms the kind word
    {"-auxcreate", scan_immediate, 0},  // arms the kind word
    {"-material", scan_text, 0},       {"-center", scan_floats, 3}, {"-radius", scan_floats, 1},
    {"-normal", scan_floats, 3},       {"-mov", scan_floats, 1},    {"-v0", scan_floats, 3},
    {"-v1", scan_floats, 3},           {"-v2", scan_floats, 3},
};
static const int object_option_count = sizeof object_options / sizeof object_options[0];

// Where a geometry option writes in an object.
static float *option_destination(scene_object *obj, int option)
{
    // Only -radius reaches the default case: object_option handles -create, -auxcreate and
    // -material before it calls this.
    switch (option) {
    case option_normal: return &obj->normal.x;
    case option_center: return &obj->center.x;
    case option_v0: return &obj->v0.x;
    case option_v1: return &obj->v1.x;
    case option_v2: return &obj->v2.x;
    case option_mov: return &obj->mov;
    default: return &obj->radius;
    }
}

// -create and -auxcreate stage a new empty object and point the text target at its kind, so the
// next word becomes the kind. -material records one name for the whole call. Each geometry option
// writes into the most recently staged object, so it applies to the last -create before it.
static scan_result object_option(void *ctx, Tcl_Interp *interp, int option, scan_target *target)
{
    object_call *call = static_cast<object_call *>(ctx);
    if (option == option_create || option == option_auxcreate) {
        call->objects.push_back(
            staged_object{scene_object{}, std::string(), option == option_auxcreate});
        target->text = &call->objects.back().kind;
        return scan_continue;
    }
    if (option == option_material) {
        call->material_given = 1;
        target->text = &call->material_name;
        return scan_continue;
    }
    // A geometry option that comes before any -create has no staged object to write into, so the
    // call fails.
    if (call->objects.empty()) {
        command_error(interp,
                      "%s: %s comes before -create or -auxcreate: there is no object to set",
                      call->command, object_options[option].name);
        return scan_failed;
    }
    staged_object &staged = call->objects.back();
    // This warning is printed at most once per call, however many discs in the call take -center
    // or -radius.
    if ((option == option_center || option == option_radius) && !call->disc_warned) {
        if (staged.kind == "disc") {
            call->disc_warned = 1;
            std::fprintf(stderr,
                         "%s: a disc ignores -center and -radius: it is the ring 10 to 20 units "
                         "from the y axis in its plane (-normal, -mov)\n",
                         call->command);
        }
    }
    target->floats = option_destination(&staged.record, option);
    return scan_continue;
}

static scan_result object_positional(void *ctx, Tcl_Interp *interp, const char *word)
{
    object_call *call = static_cast<object_call *>(ctx);
    // Only a command that takes a name accepts a positional word, and then only one; a second word
    // is reported together with the first.
    if (!call->takes_name) {
        command_error(interp, "%s: extra word \"%s\"", call->command, word);
        return scan_failed;
    }
    if (call->name_given) {
        command_error(interp, "%s: extra word \"%s\": the object is already named \"%s\"",
                      call->command, word, call->name.c_str());
        return scan_failed;
    }
    call->name = word;
    call->name_given = 1;
    return scan_continue;
}

int scan_object_options(Tcl_Interp *interp, int argc, const char **argv, object_call *call)
{
    // The command is stored first so that every handler's message names the command as it was
    // typed.
    call->command = argv[0];
    const scan_handlers handlers = {object_option, object_positional};
    return option_scanner(interp, argc, argv, object_options, object_option_count, &handlers, call);
}

// The material the call names.  A name in no table gives the all-zero
// material, drawn black, with one warning per call: a forgotten raymat
// should be easy to see.
static const material *named_material(object_call *call)
{
    // Without -material, the object's own name is looked up as the material name.
    const std::string &name = call->material_given ? call->material_name : call->name;
    int index = find_material(name.c_str());
    if (index >= 0) return &material_table[index];
    if (!call->material_warned) {
        std::fprintf(stderr, "%s: no material named \"%s\"; the object is drawn black\n",
                     call->command, name.c_str());
        call->material_warned = 1;
    }
    // Every failed lookup gets missing_material; material_warned keeps the warning to one per
    // call.
    return &missing_material;
}

// Reflectiveness is decided here once; a later material does not change
// the object.
void complete_object(scene_object *obj, const object_kind *kind, object_call *call)
{
    obj->kind = kind;
    // A new object always gets a material. A change sets one only when -material is given, and
    // otherwise keeps the object's own. A kind with uses_default_material takes default_material
    // unless -material is given.
    if (call->material_given || !call->changes_object) {
        obj->material = kind->uses_default_material && !call->material_given ? default_material
                                                                             : named_material(call);
    }
    kind->complete(obj);
    obj->shade = plain_shade;
    // The shade follows the material's reflect value at this moment: nonzero gives
    // reflective_shade, and otherwise plain_shade stays. The notice is printed only when an object
    // is made, not when one is changed.
    if (obj->material->reflect != 0) {
        obj->shade = reflective_shade;
        if (!call->changes_object) chatter("REFLECTIF OBJ !!!");
    }
}

int check_object_kinds(Tcl_Interp *interp, const char *command, const object_call *call)
{
    // Staged kinds are checked in order, and the first unknown one ends the call with an error
    // that says whether it followed -create or -auxcreate.
    for (const staged_object &staged : call->objects) {
        const char *option = staged.auxiliary ? "-auxcreate" : "-create";
        if (!find_object_kind(staged.kind.c_str())) {
            return command_error(interp,
                                 "%s: unknown kind \"%s\" after %s: "
                                 "must be plane, disc, sphere, cube, or triangle",
                                 command, staged.kind.c_str(), option);
        }
    }
    // The object name and the material name must each fit name_size with room for the NUL; an
    // empty name passes this check.
    const std::string *names[] = {&call->name, &call->material_name};
    for (const std::string *name : names) {
        if (name->size() > name_size - 1) {
            return command_error(interp, "%s: name \"%s\" is longer than %d characters", command,
                                 name->c_str(), name_size - 1);
        }
    }
    return TCL_OK;
}
