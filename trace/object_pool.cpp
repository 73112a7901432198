// The object pool's slots: made, removed and handed out again.  A slot's
// state is a kind row and a shading procedure of the tracer (an unmade or
// removed object is never hit), so these procedures sit above the scene's
// records, with the start-up reset of every table.

#include "trace/object_pool.h"

#include <cstring>
#include <vector>

#include "scene/camera.h"
#include "scene/scene.h"
#include "scene/settings.h"
#include "trace/mesh.h"
#include "trace/primitives.h"
#include "trace/shading.h"

// The slots of removed objects, handed out before new ones.  Worked out
// again from the pool whenever the pool was reset or restored as a whole
// (stale), so they always agree with it.
static std::vector<int> free_direct_slots, free_aux_slots;
static int free_slots_stale = 1;

void reset_scene_state()
{
    reset_object_pool();
    reset_light_slots();
    object_count = 0;
    aux_object_count = aux_base;
    material_count = 0;
    texture_count = first_script_texture;
    reset_texture_table();
    reset_camera();
    reset_settings();
    default_material = create_material(1, 1, 1, 0, 0, 0, 0, "default");
}

void reset_object_pool()
{
    for (int k = 0; k < max_objects; k++) {
        object_pool[k].kind = &unmade_kind;
        object_pool[k].shade = plain_shade;
        object_pool[k].material = nullptr;
        // Handles live in the interpreter the scene was built by, which
        // goes with the scene; a pool restored from a copy brings its
        // generations back with its records.
        object_pool[k].generation = 0;
    }
    release_all_meshes();
    free_slots_stale = 1;
}

// The free slots in use order: the lowest slot first, taken from the back.
static void find_free_slots()
{
    if (!free_slots_stale) return;
    free_direct_slots.clear();
    free_aux_slots.clear();
    for (int k = object_count - 1; k >= 0; k--) {
        if (object_removed(&object_pool[k])) free_direct_slots.push_back(k);
    }
    for (int k = aux_object_count - 1; k >= aux_base; k--) {
        if (object_removed(&object_pool[k])) free_aux_slots.push_back(k);
    }
    free_slots_stale = 0;
}

int direct_room()
{
    find_free_slots();
    return aux_base - object_count + static_cast<int>(free_direct_slots.size());
}

int aux_room()
{
    find_free_slots();
    return max_objects - aux_object_count + static_cast<int>(free_aux_slots.size());
}

int object_removed(const scene_object *obj) { return obj->kind == &removed_kind; }

void place_object(int slot, const scene_object *record)
{
    uint32_t generation = object_pool[slot].generation;
    object_pool[slot] = *record;
    object_pool[slot].generation = generation;
}

void remove_object(int slot)
{
    find_free_slots();
    scene_object *obj = &object_pool[slot];
    obj->kind = &removed_kind;
    obj->shade = plain_shade;
    obj->mesh = nullptr;
    release_mesh(slot);
    (slot < aux_base ? free_direct_slots : free_aux_slots).push_back(slot);
}

// Zeroes a slot and installs the defaults every object starts with; the
// slot's generation counts one more object.
static int fresh_object(int slot)
{
    scene_object *obj = &object_pool[slot];
    uint32_t generation = obj->generation;
    std::memset(obj, 0, sizeof *obj);
    obj->kind = &unmade_kind;
    obj->shade = plain_shade;
    obj->generation = generation + 1;
    return slot;
}

// A removed object's slot from the list, or -1.
static int take_free_slot(std::vector<int> *slots)
{
    find_free_slots();
    if (slots->empty()) return -1;
    int slot = slots->back();
    slots->pop_back();
    return slot;
}

int create_object()
{
    int slot = take_free_slot(&free_direct_slots);
    if (slot >= 0) return fresh_object(slot);
    if (object_count >= aux_base) return -1;
    return fresh_object(object_count++);
}

int create_aux_object()
{
    int slot = take_free_slot(&free_aux_slots);
    if (slot >= 0) return fresh_object(slot);
    if (aux_object_count >= max_objects) return -1;
    return fresh_object(aux_object_count++);
}
