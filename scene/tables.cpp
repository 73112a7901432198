// The scene tables and the procedures that allocate and find their entries.

#include <cstring>

#include "scene/scene.h"

// Keeps the scene's fixed-size tables of objects, materials, textures and lights as globals with
// their fill counts; materials are taken in order from their table, lookups by name scan the
// filled part, and two resets empty the light slots and texture entries.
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

// Nulls each slot after deleting it, so a second reset deletes nothing twice.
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

material *create_material(float r, float g, float b, float self_ilum, int texture_index,
                          int envtexture_index, float reflect, const char *name)
{
    // A full table gives nullptr; because the table is a fixed array, earlier materials keep their
    // addresses.
    if (material_count >= max_materials) return nullptr;
    material *mat = &material_table[material_count++];
    std::memset(mat, 0, sizeof *mat);
    mat->color = vec3{r, g, b};
    mat->self_ilum = self_ilum;
    // Both indices must lie in 0..max_textures-1.
    mat->texture = texture_table[texture_index].pixels;
    mat->envtexture = texture_table[envtexture_index].pixels;
    mat->shadow_ids = 1;
    mat->reflect = reflect;
    // Names longer than name_size - 1 characters are cut there.
    std::strncpy(mat->name, name, name_size - 1);
    mat->name[name_size - 1] = '\0';
    return mat;
}

int find_material(const char *name)
{
    // With duplicate names the first match wins; -1 means none.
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
