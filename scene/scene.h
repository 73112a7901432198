// Scene records and the fixed tables that hold them: the object pool, the
// material table, the texture table and the light slots.  Script commands
// fill these tables between frames; the tracer and the reconstruction read
// them every frame.  All tables are static and never shrink; only lights
// are freed.
#pragma once

#include <cstdint>

#include "scene/vec.h"

struct ray;
struct material;
struct sample;
struct scene_object;
struct hit_record;
struct block_candidates;
struct object_kind;
struct frame_view;
struct mesh_shape;

// Per-kind behaviour of an object: the slots of its kind's row
// (object_kind in trace/primitives.h), which the object points at.
// intersect: non-zero on a hit, with the distance along the ray in hit->t
// and whatever else of the hit the kind's other slots need (a triangle's
// barycentrics, a cube's face normal) in the record; see trace/hit.h.
typedef int (*intersect_slot)(const ray *r, const scene_object *obj, hit_record *hit);
// surface_normal: hit->normal at hit->point, from what intersect left in
// the record; not always of unit length.
typedef void (*surface_normal_slot)(const scene_object *obj, hit_record *hit);
// texture_coords: hit->u and hit->v of hit->point, in texel units.
typedef void (*texture_coords_slot)(const scene_object *obj, hit_record *hit);
// shade: lights a hit and fills the sample.  incident is the direction of
// the ray that reached the point (a primary or a mirror ray; any length).
// Shadow rays look for occluders among the block's candidates or record
// the ones they find there (trace/block_candidates.h).  Reflective shading
// may normalise hit->normal in place.  The fog and the eye come from the
// frame's view (trace/view.h).
typedef void (*shade_slot)(const frame_view *view, hit_record *hit, const vec3 *incident,
                           block_candidates *block, sample *s);

struct scene_object {
    const object_kind *kind;  // the row of the kind's slots; never null
    shade_slot shade;         // plain or reflective, chosen from the material when made
    const struct material *material;
    vec3 center;           // a mesh's: where its model's origin is placed
    float radius;          // sphere radius, cube half edge, a mesh's scale
    float inverse_radius;  // 1 / radius, computed by the kind's complete slot
    vec3 normal;           // plane, disc, triangle; used as given, never normalised
    float mov;             // plane offset: normal . p = mov
    vec3 v0, v1, v2;       // triangle vertices; a mesh's: the rows of its turn
    vec3 edge1, edge2;     // v1 - v0, v2 - v0, computed by the kind's complete slot
    float min_x, min_z, max_x, max_z, min_y, max_y;  // bounds; infinite for planes, discs
    // A mesh's triangles and their hierarchy (trace/mesh.h); null for the
    // other kinds.
    const mesh_shape *mesh;
    // How many objects this slot has held, the current one included: a
    // handle names the slot and this number, so the handle of a removed
    // object never names the next object made in its slot.
    uint32_t generation;
};

// 65535 slots, the pool's fixed size; a slot number fits the 24 bits a
// sample's identity keeps for the object (trace/sample.h).
constexpr int max_objects = 65535;
// Direct objects live below aux_base, auxiliary (indexed) objects from it on.
constexpr int aux_base = 1000;

extern scene_object object_pool[max_objects];
extern int object_count;      // direct objects: slots 0 .. object_count - 1
extern int aux_object_count;  // auxiliary objects: slots aux_base .. aux_object_count - 1

// Names in the material and texture tables: 31 characters and the NUL.
constexpr int name_size = 32;

// envtexture, radial and radbright are stored as raymat's -envtexture,
// -radial and -radbright give them but read by nothing: scripts written
// for them keep working, and a reader of the table sees what was asked.
struct material {
    vec3 color;
    float self_ilum;            // weight of received light: 0 unlit, 1 fully lit
    float reflect;              // non-zero: objects made with it reflect
    const uint8_t *texture;     // 256 x 256 texel block, or null
    const uint8_t *envtexture;  // stored, unread
    int32_t shadow_ids;         // 1: shadow signature goes into sample identities
    char name[name_size];
    int32_t radial;      // stored, unread
    float radbright;     // stored, unread
    int32_t texture_id;  // GL name of the surface texture; 0 = untextured
};

// 256 materials: scenes use a handful; the table is a plain array.
constexpr int max_materials = 256;
extern material material_table[max_materials];
extern int material_count;
extern material *default_material;
// What a name that is in no table resolves to: black, untextured, not
// reflective, no shadow signature.  Never in the table itself.
extern const material missing_material;

// A texture pixel block: 256 x 256 texels of 4 bytes (red, green, blue,
// unused), texel (x, y) at byte 4 * (x + 256 * y).
constexpr int texture_size = 256;
constexpr int texel_block_bytes = texture_size * texture_size * 4;

struct texture_entry {
    uint8_t *pixels;     // null: none
    int32_t texture_id;  // the GL texture name, which doubles as its batch slot
    char name[name_size];
};

// Entries 0 .. 9 are reserved and stay empty; scripts append from 10 on.
constexpr int max_textures = 256;
constexpr int first_script_texture = 10;
extern texture_entry texture_table[max_textures];
extern int texture_count;

struct light {
    vec3 position;
    vec3 color;
    float maxdist;  // compared with the squared distance to a lit point
};

constexpr int max_lights = 20;
constexpr int shading_lights = 4;  // lights 0 .. 3 take part in shading
constexpr float default_maxdist = 100000000.0f;
extern light *light_slots[max_lights];

// Empties the 20 light slots, freeing any records they hold.
void reset_light_slots();
// Reset of the texture table done when the interpreter is set up.
void reset_texture_table();

// Append a material.  The texture arguments are indexes into the texture
// table.  Returns null when the table is full.
material *create_material(float r, float g, float b, float self_ilum, int texture_index,
                          int envtexture_index, float reflect, const char *name);
// Index of the first entry with this name, or -1.
int find_material(const char *name);
int find_texture(const char *name);

// New light record owned by the light slots.
light *create_light(float x, float y, float z, float r, float g, float b);
