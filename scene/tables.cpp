// The scene tables and the procedures that allocate and find their entries.

#include <cstring>
#include <vector>

#include "scene/camera.h"
#include "scene/scene.h"
#include "scene/settings.h"
#include "trace/primitives.h"
#include "trace/shading.h"

scene_object object_pool[max_objects];
int object_count = 0;
int aux_object_count = aux_base;

material material_table[max_materials];
int material_count = 0;
material *default_material = nullptr;
const material missing_material = {};

texture_entry texture_table[max_textures];
int texture_count = first_script_texture;

light *light_slots[max_lights];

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
    (slot < aux_base ? free_direct_slots : free_aux_slots).push_back(slot);
}

void reset_light_slots()
{
    for (int i = 0; i < max_lights; i++) {
        delete light_slots[i];
        light_slots[i] = nullptr;
    }
}

void reset_texture_table()
{
    for (int i = 0; i < max_textures; i++) {
        texture_table[i].pixels = nullptr;
        texture_table[i].name[0] = '\0';
    }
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

material *create_material(float r, float g, float b, float self_ilum, int texture_index,
                          int envtexture_index, float reflect, const char *name)
{
    if (material_count >= max_materials) return nullptr;
    material *mat = &material_table[material_count++];
    std::memset(mat, 0, sizeof *mat);
    mat->color = vec3{r, g, b};
    mat->self_ilum = self_ilum;
    mat->texture = texture_table[texture_index].pixels;
    mat->envtexture = texture_table[envtexture_index].pixels;
    mat->shadow_ids = 1;
    mat->reflect = reflect;
    std::strncpy(mat->name, name, name_size - 1);
    mat->name[name_size - 1] = '\0';
    return mat;
}

int find_material(const char *name)
{
    for (int i = 0; i < material_count; i++) {
        if (std::strcmp(material_table[i].name, name) == 0) return i;
    }
    return -1;
}

int find_texture(const char *name)
{
    for (int i = 0; i < texture_count; i++) {
        if (std::strcmp(texture_table[i].name, name) == 0) return i;
    }
    return -1;
}

light *create_light(float x, float y, float z, float r, float g, float b)
{
    return new light{vec3{x, y, z}, vec3{r, g, b}, default_maxdist};
}
