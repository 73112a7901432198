// Saving and restoring the scene around a rebuild.

#include "app/saved_scene.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "display/grid.h"
#include "display/textures.h"
#include "display/window.h"
#include "flares/flares.h"
#include "scene/camera.h"
#include "scene/scene.h"
#include "scene/settings.h"
#include "trace/mesh.h"
#include "trace/object_pool.h"
#include "trace/primitives.h"

struct saved_scene {
    std::vector<scene_object> objects, aux_objects;
    std::vector<std::shared_ptr<const mesh_shape>> aux_meshes;  // of the mesh objects
    std::vector<material> materials;
    int default_material_index;
    texture_entry textures[max_textures];
    int texture_count;
    light lights[max_lights];
    bool light_present[max_lights];
    camera cam;
    vec3 view_right, view_up, camera_from, camera_lookat, fog_color;
    float half_width, view_half_height, fog_start, fog_scale;
    int trace_quality, lensflares, force_fps, index_shadows, pixel_edges, camera_aimed;
    std::string frame_command;
    int32_t flare_texture[max_flares];
    float flare_mul[max_flares];
    int32_t flare_half_size[max_flares];
    uint8_t *flare_texels[max_flares];  // owned by the copy while it exists
    int context_number;                 // the GL context the copy's texture names belong to
    int screen_width, screen_height, fullscreen;  // the display's mode
};

saved_scene *save_scene()
{
    saved_scene *s = new saved_scene;
    s->context_number = display_context_number();
    s->screen_width = screen_width;
    s->screen_height = screen_height;
    s->fullscreen = display_fullscreen();
    s->objects.assign(object_pool, object_pool + object_count);
    s->aux_objects.assign(object_pool + aux_base, object_pool + aux_object_count);
    for (int k = aux_base; k < aux_object_count; k++) s->aux_meshes.push_back(mesh_owner(k));
    s->materials.assign(material_table, material_table + material_count);
    s->default_material_index =
        default_material ? static_cast<int>(default_material - material_table) : -1;
    for (int i = 0; i < max_textures; i++) s->textures[i] = texture_table[i];
    s->texture_count = texture_count;
    for (int i = 0; i < max_lights; i++) {
        s->light_present[i] = light_slots[i] != nullptr;
        if (light_slots[i]) s->lights[i] = *light_slots[i];
    }
    s->cam = *current_camera;
    s->view_right = view_right;
    s->view_up = view_up;
    s->half_width = half_width;
    s->view_half_height = view_half_height;
    s->camera_from = camera_from;
    s->camera_lookat = camera_lookat;
    s->camera_aimed = camera_aimed;
    s->fog_color = fog_color;
    s->fog_start = fog_start;
    s->fog_scale = fog_scale;
    s->trace_quality = trace_quality;
    s->lensflares = lensflares;
    s->force_fps = force_fps;
    s->index_shadows = index_shadows;
    s->pixel_edges = pixel_edges;
    s->frame_command = frame_command;
    for (int i = 0; i < max_flares; i++) {
        s->flare_texture[i] = flare_texture[i];
        s->flare_mul[i] = flare_mul[i];
        s->flare_half_size[i] = flare_half_size[i];
        // The sprites' texel blocks move into the copy, since the rebuild
        // starts by freeing the tables' blocks.
        s->flare_texels[i] = flare_texels[i];
        flare_texels[i] = nullptr;
    }
    return s;
}

// Frees the texture blocks and (with delete_gl) GL textures of table that
// other does not also hold (all of them when other is null).
static void free_textures(const texture_entry *table, const texture_entry *other, int delete_gl)
{
    for (int i = 0; i < max_textures; i++) {
        if (!table[i].pixels) continue;
        int shared = 0;
        for (int k = 0; other && k < max_textures; k++) {
            if (other[k].pixels == table[i].pixels) shared = 1;
        }
        if (shared) continue;
        delete[] table[i].pixels;
        if (delete_gl && table[i].texture_id) delete_texture(table[i].texture_id);
    }
}

static void free_flare_sprites(const int32_t *sprites, const int32_t *other)
{
    for (int i = 0; i < max_flares; i++) {
        if (!sprites[i]) continue;
        int shared = 0;
        for (int k = 0; other && k < max_flares; k++) {
            if (other[k] == sprites[i]) shared = 1;
        }
        if (!shared) delete_texture(sprites[i]);
    }
}

void restore_scene(saved_scene *s)
{
    // What the failed script made lives in the current context.
    free_textures(texture_table, s->textures, 1);
    free_flare_sprites(flare_texture, s->flare_texture);

    reset_object_pool();
    object_count = static_cast<int>(s->objects.size());
    for (int k = 0; k < object_count; k++) object_pool[k] = s->objects[k];
    aux_object_count = aux_base + static_cast<int>(s->aux_objects.size());
    for (int k = aux_base; k < aux_object_count; k++) {
        object_pool[k] = s->aux_objects[k - aux_base];
        own_mesh(k, std::move(s->aux_meshes[k - aux_base]));
    }
    material_count = static_cast<int>(s->materials.size());
    for (int k = 0; k < material_count; k++) material_table[k] = s->materials[k];
    default_material =
        s->default_material_index >= 0 ? &material_table[s->default_material_index] : nullptr;
    for (int i = 0; i < max_textures; i++) texture_table[i] = s->textures[i];
    texture_count = s->texture_count;
    reset_light_slots();
    for (int i = 0; i < max_lights; i++) {
        if (s->light_present[i]) light_slots[i] = new light(s->lights[i]);
    }
    *current_camera = s->cam;
    view_right = s->view_right;
    view_up = s->view_up;
    half_width = s->half_width;
    view_half_height = s->view_half_height;
    camera_from = s->camera_from;
    camera_lookat = s->camera_lookat;
    camera_aimed = s->camera_aimed;
    fog_color = s->fog_color;
    fog_start = s->fog_start;
    fog_scale = s->fog_scale;
    trace_quality = s->trace_quality;
    lensflares = s->lensflares;
    force_fps = s->force_fps;
    index_shadows = s->index_shadows;
    pixel_edges = s->pixel_edges;
    frame_command.swap(s->frame_command);
    for (int i = 0; i < max_flares; i++) {
        flare_texture[i] = s->flare_texture[i];
        flare_mul[i] = s->flare_mul[i];
        flare_half_size[i] = s->flare_half_size[i];
        delete[] flare_texels[i];
        flare_texels[i] = s->flare_texels[i];
    }
    // A failed script that re-opened the display (rayscreenmode) leaves
    // it in its own mode: open it again in the saved one.  Either way the
    // context is without the saved scene's textures: upload them again
    // under their names.
    if (s->context_number != display_context_number()) {
        if (s->screen_width != screen_width || s->screen_height != screen_height ||
            s->fullscreen != display_fullscreen()) {
            close_display();
            screen_width = s->screen_width;
            screen_height = s->screen_height;
            open_display(grid_width, grid_height, s->fullscreen);
        }
        reload_textures();
        reload_flare_textures();
    }
    delete s;
}

void discard_saved_scene(saved_scene *s)
{
    // A script that re-opened the display (rayscreenmode) left the saved
    // names to a context that is gone; in the new one they may be its own.
    int same_context = s->context_number == display_context_number();
    free_textures(s->textures, texture_table, same_context);
    if (same_context) free_flare_sprites(s->flare_texture, flare_texture);
    for (int i = 0; i < max_flares; i++) delete[] s->flare_texels[i];
    delete s;
}
