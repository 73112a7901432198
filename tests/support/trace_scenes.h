// Scenes built straight into the tables, for tests and benchmarks of the
// tracer that run without a window or an interpreter.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "recon/batches.h"
#include "recon/block_walk.h"
#include "scene/camera.h"
#include "scene/scene.h"
#include "scene/settings.h"
#include "trace/mesh.h"
#include "trace/object_pool.h"
#include "trace/primitives.h"
#include "trace/shading.h"
#include "trace/spatial_index.h"
#include "trace/trace_grid.h"
#include "trace/view.h"

// The batches a test's or a benchmark's walk fills, and the output that
// sends its leaf blocks there: no filled picture, no pixel edges.
inline quad_batches test_batches;
inline const frame_output batches_output{&test_batches, nullptr, nullptr, nullptr};

// A fresh tracer state (the start-up sequence's tables, camera and
// settings), no index and no drawing hooks.  The camera and grid are set
// as start_view's (a camera at the origin looking along +z, right +x, up
// +y, a 256 x 256 grid, block edge 8) for the passes that read them
// rather than a view: the lens flares.
inline void reset_trace_scene()
{
    reset_scene_state();
    current_camera->from = vec3{0, 0, 0};
    current_camera->dir = vec3{0, 0, 1};
    view_right = vec3{1, 0, 0};
    view_up = vec3{0, 1, 0};
    view_half_height = current_camera->half_height;
    half_width = current_camera->aspect * current_camera->half_height;
    set_grid_values(256, 256);
    trace_quality = 8;
    node_count = 0;
    reflection_depth = 0;
    flush_batch = nullptr;
    draw_mixed_colors = nullptr;
    reset_batches(&test_batches);
}

// The view a test or a benchmark traces through, made from values of its
// own rather than from the camera, grid and fog the commands set: an eye
// at the origin looking along +z (right +x, up +y) with the start-up
// extents (45 degrees, aspect 1.4), a 256 x 256 grid, block edge 8, the
// start-up fog (black, from 0, 0.01 a unit), shadows through the index
// and pixel edges on, one ray a traced pixel.  A test that changes the grid's size, the extents
// or the block edge runs finish_frame_view again.
inline frame_view start_view()
{
    frame_view view{};
    view.eye = vec3{0, 0, 0};
    view.dir = vec3{0, 0, 1};
    view.right = vec3{1, 0, 0};
    view.up = vec3{0, 1, 0};
    view.half_height = fov_half_height(45);
    view.half_width = window_view_aspect(4, 3) * view.half_height;
    view.grid_width = 256;
    view.grid_height = 256;
    view.fog_color = vec3{0, 0, 0};
    view.fog_start = 0;
    view.fog_scale = 0.01f;
    view.block_edge = 8;
    view.index_shadows = 1;
    view.pixel_edges = 1;
    view.edge_samples = 1;
    finish_frame_view(&view);
    return view;
}

// The view's grid resized, its offsets worked out again.
inline void size_view(frame_view *view, int width, int height)
{
    view->grid_width = width;
    view->grid_height = height;
    finish_frame_view(view);
}

// Aims the view from eye at target with the axes a camera whose up is +y
// derives.
inline void aim_view(frame_view *view, vec3 eye, vec3 target)
{
    view->eye = eye;
    view_axes(eye, vec3{0, 1, 0}, target, &view->dir, &view->right, &view->up);
}

// Aims the camera from eye at target through the real look-at, for the
// passes that read the camera itself (the lens flares).
inline void aim_camera(vec3 eye, vec3 target)
{
    current_camera->from = eye;
    look_at(current_camera, &target);
}

inline material *scene_material(const char *name, vec3 color, float self_ilum = 0,
                                float reflect = 0)
{
    return create_material(color.x, color.y, color.z, self_ilum, 0, 0, reflect, name);
}

// Installs the slots rayobj would for a material: reflective shading when
// it reflects.
inline void set_object_material(scene_object *obj, const material *mat)
{
    obj->material = mat;
    obj->shade = mat->reflect != 0 ? reflective_shade : plain_shade;
}

// A sphere in the direct region, or among the indexed objects with aux.
inline int add_sphere(vec3 center, float radius, const material *mat, int aux = 0)
{
    int k = aux ? create_aux_object() : create_object();
    scene_object *obj = &object_pool[k];
    obj->kind = find_object_kind("sphere");
    obj->center = center;
    obj->radius = radius;
    obj->kind->complete(obj);
    set_object_material(obj, mat);
    return k;
}

// The plane normal . p = mov (normal used as given).
inline int add_plane(vec3 normal, float mov, const material *mat, int aux = 0)
{
    int k = aux ? create_aux_object() : create_object();
    scene_object *obj = &object_pool[k];
    obj->kind = find_object_kind("plane");
    obj->normal = normal;
    obj->mov = mov;
    obj->kind->complete(obj);
    set_object_material(obj, mat);
    return k;
}

// An axis-aligned cube of half edge h, direct or indexed.
inline int add_cube(vec3 center, float h, const material *mat, int aux = 0)
{
    int k = aux ? create_aux_object() : create_object();
    scene_object *obj = &object_pool[k];
    obj->kind = find_object_kind("cube");
    obj->center = center;
    obj->radius = h;
    obj->kind->complete(obj);
    set_object_material(obj, mat);
    return k;
}

inline int add_triangle(vec3 v0, vec3 v1, vec3 v2, vec3 normal, const material *mat, int aux = 0)
{
    int k = aux ? create_aux_object() : create_object();
    scene_object *obj = &object_pool[k];
    obj->kind = find_object_kind("triangle");
    obj->v0 = v0;
    obj->v1 = v1;
    obj->v2 = v2;
    obj->normal = normal;
    obj->kind->complete(obj);
    set_object_material(obj, mat);
    return k;
}

// A model as one indexed mesh object (smooth unless flat), moved by move
// and neither turned nor scaled; owns its shape as raymesh's objects do.
inline int add_mesh(const mesh_model &model, vec3 move, const material *mat, int flat = 0)
{
    const int k = create_aux_object();
    scene_object record{};
    auto shape = make_mesh_shape(model, flat);
    record.mesh = shape.get();
    const float turn[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    place_mesh(&record, turn, 1, move);
    record.kind = &mesh_kind;
    set_object_material(&record, mat);
    mesh_kind.complete(&record);
    place_object(k, &record);
    own_mesh(k, shape);
    return k;
}

inline void set_light(int slot, vec3 position, vec3 color)
{
    delete light_slots[slot];
    light_slots[slot] = create_light(position.x, position.y, position.z, color.x, color.y, color.z);
}

// One plane straight ahead fills the view, unlit: no block is ever split.
inline void wall_filling_the_view(frame_view *)
{
    add_plane(vec3{0, 0, -1}, -10, scene_material("wall", vec3{0.6f, 0.6f, 0.7f}));
}

// Spheres on a floor under two lights in fog: a red ball, a mirror ball
// and a ball textured with texels (texture name 25: batch 0).  Returns the
// red material, for the indexed objects the caller adds.
inline material *balls_on_a_floor(frame_view *view, const uint8_t *texels)
{
    aim_view(view, vec3{0, -3, -8}, vec3{0, 0, 0});
    view->fog_color = vec3{0.2f, 0.2f, 0.3f};
    view->fog_start = 5;
    view->fog_scale = 0.05f;
    material *floor_mat = scene_material("floor", vec3{0.8f, 0.8f, 0.8f}, 1);
    material *red = scene_material("red", vec3{1, 0.2f, 0.2f}, 1);
    material *mirror = scene_material("mirror", vec3{0.2f, 0.2f, 0.2f}, 1, 0.8f);
    material *textured = scene_material("textured", vec3{1, 1, 1}, 1);
    textured->texture = texels;
    textured->texture_id = 25;
    add_plane(vec3{0, -1, 0}, -1, floor_mat);
    add_sphere(vec3{-2, 0, 0}, 1, red);
    add_sphere(vec3{0, 0, 1}, 1, mirror);
    add_sphere(vec3{2, 0, 0}, 1, textured);
    set_light(0, vec3{-3, -6, -3}, vec3{40, 40, 40});
    set_light(1, vec3{4, -5, -2}, vec3{30, 30, 30});
    return red;
}

// Builds the index over the auxiliary objects without its console lines.
inline void build_index_quietly()
{
    std::fflush(stdout);
    int saved = dup(1);
    int sink = open("/dev/null", O_WRONLY);
    if (sink >= 0) dup2(sink, 1);
    build_aux_index();
    std::fflush(stdout);
    if (saved >= 0) {
        dup2(saved, 1);
        close(saved);
    }
    if (sink >= 0) close(sink);
}

// 1000 spheres in a 10 x 10 x 10 lattice in front of the camera, all
// indexed, lit by one light.
inline void indexed_sphere_lattice(frame_view *view)
{
    aim_view(view, vec3{0, 0, -25}, vec3{0, 0, 0});
    material *ball = scene_material("ball", vec3{0.8f, 0.8f, 0.8f}, 1);
    for (int i = 0; i < 10; i++) {
        for (int j = 0; j < 10; j++) {
            for (int k = 0; k < 10; k++) {
                add_sphere(vec3{-9 + 2.0f * i, -9 + 2.0f * j, -9 + 2.0f * k}, 0.45f, ball, 1);
            }
        }
    }
    build_index_quietly();
    set_light(0, vec3{-20, -30, -30}, vec3{2000, 2000, 2000});
}

// A torus of 2000 indexed triangles (50 steps round its axis, 20 round
// its tube; radii 3 and 1) standing over a floor, seen at a slant and lit
// by one light: a mesh whose triangles share every edge and vertex.
inline void indexed_triangle_torus(frame_view *view)
{
    aim_view(view, vec3{0, -7, -10}, vec3{0, -1, 0});
    material *floor_mat = scene_material("floor", vec3{0.8f, 0.8f, 0.7f}, 1);
    material *mesh = scene_material("mesh", vec3{0.9f, 0.6f, 0.3f}, 1);
    add_plane(vec3{0, -1, 0}, 0, floor_mat);
    const int around = 50, tube = 20;
    const float big = 3, small = 1, pi = 3.14159265f;
    // Point and outward normal at step i round the axis, j round the tube;
    // the axis is tilted a little toward the camera.
    auto at = [&](int i, int j, vec3 *normal) {
        float a = 2 * pi * i / around, b = 2 * pi * j / tube;
        vec3 n{std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b)};
        vec3 p{big * std::cos(a) + small * n.x, small * n.y, big * std::sin(a) + small * n.z};
        // Tilted 0.5 radians about x, lifted 2.5 over the floor (y up is -y).
        float c = std::cos(0.5f), s = std::sin(0.5f);
        if (normal) *normal = vec3{n.x, c * n.y - s * n.z, s * n.y + c * n.z};
        return vec3{p.x, c * p.y - s * p.z - 2.5f, s * p.y + c * p.z};
    };
    for (int i = 0; i < around; i++) {
        for (int j = 0; j < tube; j++) {
            vec3 n;
            at(i, j, &n);
            vec3 a = at(i, j, nullptr), b = at(i + 1, j, nullptr);
            vec3 c = at(i + 1, j + 1, nullptr), d = at(i, j + 1, nullptr);
            add_triangle(a, b, c, n, mesh, 1);
            add_triangle(a, c, d, n, mesh, 1);
        }
    }
    build_index_quietly();
    set_light(0, vec3{-6, -12, -8}, vec3{60, 60, 60});
}
