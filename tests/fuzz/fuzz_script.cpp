// Fuzz target: arbitrary text evaluated as a scene script, one line at a
// time, then one small frame traced from the scene it made, without GL.
//
// The interpreter is the program's own (create_interpreter without Tk)
// with every command but the six scene commands deleted, so an input can
// neither reach the file system nor loop forever; rayscreenmode and
// rayflare, which need a display, go too.  Inputs holding "::" are
// refused, since a qualified name would reach the commands of other
// namespaces.
//
// What stops the fuzzer, besides memory errors and undefined behaviour:
// - a command that returns an error with no message, or changes a table
//   or setting although it refused the call;
// - a traced frame whose quads leave the grid, do not cover it exactly
//   once, or carry a colour or texture coordinate that is not a number or
//   infinite although every number of the scene is moderate (see
//   scene_is_moderate);
// - a table count outside its region, an object without a slot or a
//   material, a sample naming an object that does not exist;
// - a lens-flare position that is not a number.

#include <tcl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/interpreter.h"
#include "display/grid.h"
#include "flares/flares.h"
#include "recon/batches.h"
#include "recon/block_walk.h"
#include "scene/camera.h"
#include "scene/scene.h"
#include "scene/settings.h"
#include "trace/primary.h"
#include "trace/primitives.h"
#include "trace/shading.h"
#include "trace/spatial_index.h"

static Tcl_Interp *fuzz_interp = nullptr;

// The commands an input may call.
static const char *const scene_command_names[] = {"rayobj", "raymat",   "raycam",
                                                  "rayctl", "raylight", "raytex"};
constexpr int scene_command_count = sizeof scene_command_names / sizeof scene_command_names[0];

// The real procedure behind each checked command.
struct checked_command_entry {
    const char *name;
    Tcl_CmdProc *proc;
    ClientData data;
};
static checked_command_entry checked_commands[scene_command_count];

// The traced grids: small, so that an input costs little.  The first
// frame is square and even; the frame after the per-frame command is odd
// and wider than high, as the frame-rate control leaves grids.
constexpr int first_grid = 32;
constexpr int second_grid_width = 21, second_grid_height = 13;

// Two textures stand in for those of raytex, which needs GL: one whose
// name has a batch of its own and one whose name shares batch 0.
constexpr int fuzz_texture_names[2] = {11, 40};
static const char *const fuzz_texture_labels[2] = {"fuzz_tex_a", "fuzz_tex_b"};
static uint8_t fuzz_texels[2][texel_block_bytes];

// Whether every number of the scene is moderate, decided before the frame;
// colours must then come out finite.
static bool moderate_scene = false;
// How often the quads of the frame covered each grid cell of the walked
// area, row after row; every cell must be covered once.
constexpr int max_covered_edge = first_grid + max_trace_quality;
static int cover_count[max_covered_edge * max_covered_edge];
// The batches a checked frame fills.
static quad_batches checked_batches;

// A copy of standard error taken at start-up: -close_fd_mask=2 closes
// standard error (to keep the program's warnings out), but why a check
// failed must still be seen.
static int report_fd = 2;

static void fail(const char *what, const char *detail = "")
{
    dprintf(report_fd, "fuzz_script: %s%s\n", what, detail);
    std::abort();
}

// ---- What a refused call must leave alone ----

struct table_state {
    int objects, aux_objects, materials, textures;
    material materials_copy[max_materials];
    int light_present[max_lights];
    light lights[max_lights];
    int trace_quality, lensflares, force_fps;
    std::string frame_command;
    camera cam;
    vec3 view_right, view_up, camera_from, camera_lookat, fog_color;
    float half_width, view_half_height, fog_start, fog_scale;
};

static void take_state(table_state *state)
{
    state->objects = object_count;
    state->aux_objects = aux_object_count;
    state->materials = material_count;
    state->textures = texture_count;
    std::memcpy(state->materials_copy, material_table, sizeof material_table);
    for (int i = 0; i < max_lights; i++) {
        state->light_present[i] = light_slots[i] != nullptr;
        if (light_slots[i]) std::memcpy(&state->lights[i], light_slots[i], sizeof(light));
    }
    state->trace_quality = trace_quality;
    state->lensflares = lensflares;
    state->force_fps = force_fps;
    state->frame_command = frame_command;
    state->cam = *current_camera;
    state->view_right = ::view_right;
    state->view_up = ::view_up;
    state->camera_from = ::camera_from;
    state->camera_lookat = ::camera_lookat;
    state->fog_color = ::fog_color;
    state->half_width = ::half_width;
    state->view_half_height = ::view_half_height;
    state->fog_start = ::fog_start;
    state->fog_scale = ::fog_scale;
}

static bool same_bytes(const void *a, const void *b, size_t n) { return std::memcmp(a, b, n) == 0; }

// The name of the first thing that differs from before, or null.
static const char *changed_part(const table_state &before)
{
    table_state *now = new table_state;
    take_state(now);
    const char *changed = nullptr;
    if (now->objects != before.objects || now->aux_objects != before.aux_objects) {
        changed = "the object pool";
    } else if (now->materials != before.materials ||
               !same_bytes(now->materials_copy, before.materials_copy,
                           sizeof(material) * static_cast<size_t>(before.materials))) {
        changed = "the material table";
    } else if (now->textures != before.textures) {
        changed = "the texture table";
    } else if (!same_bytes(now->light_present, before.light_present, sizeof now->light_present)) {
        changed = "the light slots";
    } else if (now->trace_quality != before.trace_quality || now->lensflares != before.lensflares ||
               now->force_fps != before.force_fps || now->frame_command != before.frame_command) {
        changed = "the settings";
    } else if (!same_bytes(&now->cam, &before.cam, sizeof(camera)) ||
               !same_bytes(&now->view_right, &before.view_right, sizeof(vec3)) ||
               !same_bytes(&now->view_up, &before.view_up, sizeof(vec3)) ||
               !same_bytes(&now->camera_from, &before.camera_from, sizeof(vec3)) ||
               !same_bytes(&now->camera_lookat, &before.camera_lookat, sizeof(vec3)) ||
               !same_bytes(&now->fog_color, &before.fog_color, sizeof(vec3)) ||
               !same_bytes(&now->half_width, &before.half_width, sizeof(float)) ||
               !same_bytes(&now->view_half_height, &before.view_half_height, sizeof(float)) ||
               !same_bytes(&now->fog_start, &before.fog_start, sizeof(float)) ||
               !same_bytes(&now->fog_scale, &before.fog_scale, sizeof(float))) {
        changed = "the camera or fog";
    }
    for (int i = 0; i < max_lights && !changed; i++) {
        if (before.light_present[i] &&
            !same_bytes(&now->lights[i], &before.lights[i], sizeof(light))) {
            changed = "a light";
        }
    }
    delete now;
    return changed;
}

// Runs a scene command and checks what a refusal left behind.
static int checked_command(ClientData data, Tcl_Interp *target, int argc, const char **argv)
{
    const checked_command_entry *entry = static_cast<const checked_command_entry *>(data);
    table_state *before = new table_state;
    take_state(before);
    int code = entry->proc(entry->data, target, argc, argv);
    if (code == TCL_ERROR) {
        if (Tcl_GetStringResult(target)[0] == '\0') {
            fail("an error without a message from ", entry->name);
        }
        const char *changed = changed_part(*before);
        if (changed) {
            dprintf(report_fd, "fuzz_script: %s changed %s although it refused the call: %s\n",
                    entry->name, changed, Tcl_GetStringResult(target));
            std::abort();
        }
    } else if (code != TCL_OK) {
        fail("an unexpected return code from ", entry->name);
    }
    delete before;
    return code;
}

static bool is_scene_command(const char *name)
{
    for (const char *scene_name : scene_command_names) {
        if (std::strcmp(name, scene_name) == 0) return true;
    }
    return false;
}

// Deletes every global command but the scene commands and puts the
// refusal check in front of those.
static void restrict_interpreter()
{
    if (Tcl_Eval(fuzz_interp, "info commands") != TCL_OK) fail("cannot list the commands");
    int count;
    const char **names;
    std::string list = Tcl_GetStringResult(fuzz_interp);
    if (Tcl_SplitList(fuzz_interp, list.c_str(), &count, &names) != TCL_OK) {
        fail("cannot split the command list");
    }
    for (int i = 0; i < count; i++) {
        if (!is_scene_command(names[i])) Tcl_DeleteCommand(fuzz_interp, names[i]);
    }
    Tcl_Free(reinterpret_cast<char *>(names));

    for (int c = 0; c < scene_command_count; c++) {
        Tcl_CmdInfo info;
        if (!Tcl_GetCommandInfo(fuzz_interp, scene_command_names[c], &info) || !info.proc) {
            fail("missing scene command ", scene_command_names[c]);
        }
        checked_commands[c] =
            checked_command_entry{scene_command_names[c], info.proc, info.clientData};
        Tcl_CreateCommand(fuzz_interp, scene_command_names[c], checked_command,
                          &checked_commands[c], nullptr);
    }
}

// ---- The traced frame ----

constexpr float largest_moderate = 100;
constexpr float smallest_moderate = 0.001f;

// 0, or a magnitude in smallest_moderate .. largest_moderate.
static bool moderate(float x)
{
    float a = std::fabs(x);
    return x == 0 || (a >= smallest_moderate && a <= largest_moderate);
}

static bool moderate(const vec3 &v) { return moderate(v.x) && moderate(v.y) && moderate(v.z); }

static bool moderate_object(const scene_object &obj)
{
    return moderate(obj.center) && moderate(obj.radius) && moderate(obj.normal) &&
           moderate(obj.mov) && moderate(obj.v0) && moderate(obj.v1) && moderate(obj.v2);
}

// Every number the script put into the scene is 0 or of a magnitude in
// 0.001 .. 100: geometry, material colours and weights, the shading lights,
// eye, target and fog.  The fog weight may also be infinite or not a
// number (a fog depth of 0), which the shading takes as full fog.  Then no
// product of the shading can overflow, so every colour must be finite.
static bool scene_is_moderate()
{
    for (int k = 0; k < object_count; k++) {
        if (!moderate_object(object_pool[k])) return false;
    }
    for (int k = aux_base; k < aux_object_count; k++) {
        if (!moderate_object(object_pool[k])) return false;
    }
    for (int i = 0; i < material_count; i++) {
        const material &mat = material_table[i];
        if (!moderate(mat.color) || !moderate(mat.self_ilum) || !moderate(mat.reflect)) {
            return false;
        }
    }
    for (int i = 0; i < shading_lights; i++) {
        if (light_slots[i] &&
            (!moderate(light_slots[i]->position) || !moderate(light_slots[i]->color))) {
            return false;
        }
    }
    if (!moderate(current_camera->from) || !moderate(fog_color) || !moderate(fog_start)) {
        return false;
    }
    return moderate(fog_scale) || std::isnan(fog_scale) || fog_scale == INFINITY;
}

static bool finite(const vec3 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The block edge the walk uses.
static int covered_edge()
{
    if (trace_quality < 1) return 1;
    return trace_quality > max_trace_quality ? max_trace_quality : trace_quality;
}

// The edge of the area the walk covers on one axis of grid_size units.
static int covered_extent(int grid_size)
{
    int edge = covered_edge();
    return (grid_size + edge - 1) / edge * edge;
}

// Counts the cells of a quad; the quad lies inside the walked area.
static void count_cover(int x, int y, int size)
{
    int width = covered_extent(grid_width);
    for (int row = y; row < y + size; row++) {
        for (int column = x; column < x + size; column++) cover_count[row * width + column]++;
    }
}

// Checks the quads of one batch and counts their cells (the untextured
// batch and the fog layer, which holds one quad for each textured quad).
static void check_batch(int slot)
{
    int n = checked_batches.count[slot];
    if (n < 0 || n > batch_vertices || n % 4 != 0) fail("a batch count is broken");
    const vertex_batch *vb = slot == untextured_slot  ? &checked_batches.untextured
                             : slot == fog_layer_slot ? &checked_batches.fog_layer
                                                      : &checked_batches.texture[slot];
    const float width = static_cast<float>(covered_extent(grid_width));
    const float height = static_cast<float>(covered_extent(grid_height));
    for (int v = 0; v < n; v++) {
        float x = vb->vertices[3 * v], y = vb->vertices[3 * v + 1];
        if (!(x >= 0 && x <= width && y >= 0 && y <= height)) fail("a quad leaves the grid");
        vec3 color{vb->colors[3 * v], vb->colors[3 * v + 1], vb->colors[3 * v + 2]};
        if (moderate_scene && !finite(color)) fail("a quad colour is not finite");
        if (moderate_scene && slot < texture_batches &&
            !(std::isfinite(vb->texcoords[2 * v]) && std::isfinite(vb->texcoords[2 * v + 1]))) {
            fail("a texture coordinate is not finite");
        }
    }
    if (slot < texture_batches) return;
    for (int q = 0; q < n; q += 4) {
        // Vertex order: top-left, bottom-left, bottom-right, top-right.
        const float *corner = &vb->vertices[3 * q];
        if (corner[6] - corner[0] != corner[4] - corner[1]) fail("a quad is not square");
        count_cover(static_cast<int>(corner[0]), static_cast<int>(corner[1]),
                    static_cast<int>(corner[6] - corner[0]));
    }
}

static void flush_and_check(int slot) { check_batch(slot); }

static void check_mixed(const vec3 colors[4], int x, int y, int size)
{
    if (x < 0 || y < 0 || size < 1 || x + size > covered_extent(grid_width) ||
        y + size > covered_extent(grid_height)) {
        fail("a mixed quad leaves the grid");
    }
    for (int c = 0; c < 4; c++) {
        if (moderate_scene && !finite(colors[c])) fail("a mixed quad colour is not finite");
    }
    count_cover(x, y, size);
}

// The tables as the commands must leave them: counts inside their
// regions, and every object complete, with a material and its slots.
static void check_tables()
{
    if (object_count < 0 || object_count > aux_base || aux_object_count < aux_base ||
        aux_object_count > max_objects) {
        fail("an object count is outside its region");
    }
    if (material_count < 1 || material_count > max_materials) fail("the material count is broken");
    if (texture_count < first_script_texture || texture_count > max_textures) {
        fail("the texture count is broken");
    }
    for (int k = 0; k < max_objects; k++) {
        if (k == object_count) k = aux_base;
        if (k >= aux_object_count) break;
        const scene_object &obj = object_pool[k];
        if (!obj.kind || !obj.kind->intersect || !obj.kind->surface_normal ||
            !obj.kind->texture_coords || !obj.shade || !obj.material) {
            fail("an object lacks a slot or its material");
        }
    }
}

static bool live_object(uint32_t k)
{
    return k < static_cast<uint32_t>(object_count) ||
           (k >= static_cast<uint32_t>(aux_base) && k < static_cast<uint32_t>(aux_object_count));
}

// One frame as the frame composition traces it, with the drawing replaced
// by the checks.
static void trace_checked_frame(int width, int height)
{
    set_grid_values(width, height);
    flush_batch = flush_and_check;
    draw_mixed_colors = check_mixed;
    reset_batches(&checked_batches);
    std::memset(cover_count, 0, sizeof cover_count);
    moderate_scene = scene_is_moderate();
    frame_view view;
    make_frame_view(&view);
    update_view_transform(&view, view_transform);
    const frame_output output{&checked_batches, nullptr, nullptr, nullptr};
    trace_frame_blocks(&view, &output);

    if (reflection_depth != 0) fail("the reflection depth is not back at 0");
    for (int b = 0; b < texture_batches; b++) check_batch(b);
    check_batch(untextured_slot);
    check_batch(fog_layer_slot);
    int cells = covered_extent(width) * covered_extent(height);
    for (int i = 0; i < cells; i++) {
        if (cover_count[i] != 1) fail("the quads do not cover the grid exactly once");
    }

    for (int i = 0; i < sample_count; i++) {
        const sample &s = sample_table[i];
        if (s.identity != miss_identity && !live_object(s.identity & identity_index_mask)) {
            fail("a sample names no object");
        }
        if (s.occluder_count < 0 || s.occluder_count > max_occluders) {
            fail("a sample's occluder count is broken");
        }
        if (moderate_scene && (!finite(s.color) || !finite(s.fog))) {
            fail("a sample colour is not finite");
        }
    }

    float sx, sy, brightness;
    if (flare_visibility(&sx, &sy, &brightness) && (std::isnan(sx) || std::isnan(sy))) {
        fail("a lens-flare position is not a number");
    }
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    (void)argc;
    report_fd = dup(2);
    Tcl_FindExecutable((*argv)[0]);
    reset_program_state();
    fuzz_interp = create_interpreter(0);
    scene_interp = fuzz_interp;
    restrict_interpreter();
    for (int t = 0; t < 2; t++) {
        for (int i = 0; i < texel_block_bytes; i++) {
            fuzz_texels[t][i] = static_cast<uint8_t>(i * (t + 3) + (i >> 10));
        }
    }
    return 0;
}

// Puts the stand-in textures into the table as raytex would.
static void add_fuzz_textures()
{
    for (int t = 0; t < 2; t++) {
        texture_entry *entry = &texture_table[texture_count++];
        entry->pixels = fuzz_texels[t];
        entry->texture_id = fuzz_texture_names[t];
        std::snprintf(entry->name, name_size, "%s", fuzz_texture_labels[t]);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string script(reinterpret_cast<const char *>(data), size);
    if (script.find("::") != std::string::npos) return -1;

    reset_program_state();
    add_fuzz_textures();
    node_count = 0;
    reflection_depth = 0;
    Tcl_UnsetVar(fuzz_interp, "errorInfo", TCL_GLOBAL_ONLY);
    Tcl_UnsetVar(fuzz_interp, "errorCode", TCL_GLOBAL_ONLY);

    // Line by line, so that a refused call does not end the input.
    size_t start = 0;
    while (start <= script.size()) {
        size_t end = script.find('\n', start);
        if (end == std::string::npos) end = script.size();
        Tcl_EvalEx(fuzz_interp, script.data() + start, static_cast<int>(end - start),
                   TCL_EVAL_GLOBAL);
        Tcl_ResetResult(fuzz_interp);
        start = end + 1;
    }

    check_tables();
    build_aux_index();
    trace_checked_frame(first_grid, first_grid);
    // The main loop's next pass: the per-frame command, then a frame.
    if (!frame_command.empty()) {
        std::string command = frame_command;
        Tcl_EvalEx(fuzz_interp, command.data(), static_cast<int>(command.size()), TCL_EVAL_GLOBAL);
        Tcl_ResetResult(fuzz_interp);
        check_tables();
        trace_checked_frame(second_grid_width, second_grid_height);
    }
    return 0;
}
