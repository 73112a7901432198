// Writing and reading object handles.

#include "commands/object_handles.h"

#include <cinttypes>
#include <cstdio>

#include "commands/option_scanner.h"
#include "scene/scene.h"
#include "trace/object_pool.h"

// For slot 1002 at generation 1 this writes obj1002.1; snprintf cuts the text to fit
// object_handle_size, NUL included.
void format_object_handle(int slot, char handle[object_handle_size])
{
    std::snprintf(handle, object_handle_size, "obj%d.%" PRIu32, slot, object_pool[slot].generation);
}

// Reads "obj<slot>.<generation>" with plain decimal digits and nothing
// else; returns 0 for any other word.
static int read_handle(const char *handle, long *slot, unsigned long long *generation)
{
    const char *p = handle;
    if (p[0] != 'o' || p[1] != 'b' || p[2] != 'j') return 0;
    p += 3;
    // A number needs at least one digit and ends at the first other character. A value past
    // 0xFFFFFFFF fails at once, so the sum never overflows. Leading zeros pass, so obj007.1 reads
    // as slot 7.
    auto digits = [&p](unsigned long long *value) {
        if (*p < '0' || *p > '9') return 0;
        *value = 0;
        for (; *p >= '0' && *p <= '9'; p++) {
            *value = *value * 10 + static_cast<unsigned>(*p - '0');
            if (*value > 0xFFFFFFFFull) return 0;
        }
        return 1;
    };
    unsigned long long s = 0;
    // The dot must come right after the slot, and the word must end right after the generation:
    // obj3, obj3.1x and obj3.-1 all return 0.
    if (!digits(&s) || *p++ != '.' || !digits(generation) || *p != '\0') return 0;
    *slot = static_cast<long>(s);
    return 1;
}

int find_object_handle(Tcl_Interp *interp, const char *command, const char *handle)
{
    long slot = 0;
    unsigned long long generation = 0;
    if (!read_handle(handle, &slot, &generation)) {
        command_error(interp, "%s: \"%s\" is no object handle (rayobj -create returns them)",
                      command, handle);
        return -1;
    }
    // A slot counts as made if it lies below object_count or in the auxiliary range from aux_base
    // up to aux_object_count.
    int made = (slot < object_count) || (slot >= aux_base && slot < aux_object_count);
    if (made && slot < max_objects) {
        const scene_object *obj = &object_pool[slot];
        if (generation == obj->generation && !object_removed(obj)) return static_cast<int>(slot);
        // Take a slot now at generation 3: obj5.2 is reported as removed, while obj5.4 and obj5.0
        // fall through to no object.
        if (generation != 0 && generation <= obj->generation) {
            command_error(interp, "%s: object %s was removed", command, handle);
            return -1;
        }
    }
    command_error(interp, "%s: no object %s", command, handle);
    return -1;
}
