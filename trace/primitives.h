// Per-kind geometry of the five primitive kinds.  rayobj stores these in
// an object's function slots; everything else calls through the slots.
// Each kind lives in its own file (sphere.cpp, plane.cpp, disc.cpp,
// cube.cpp, triangle.cpp); the planar mappings in planar.cpp.
#pragma once

#include "trace/ray.h"

// Bounds: sets an object's min_ and max_ fields to a box that holds every
// point a ray can hit, from the geometry fields its kind uses.
typedef void (*bounds_slot)(scene_object *obj);

int sphere_intersect(const ray *r, const scene_object *obj, hit_record *hit);
void sphere_normal(const scene_object *obj, hit_record *hit);
void sphere_coords(const scene_object *obj, hit_record *hit);
void sphere_bounds(scene_object *obj);

int plane_intersect(const ray *r, const scene_object *obj, hit_record *hit);
int disc_intersect(const ray *r, const scene_object *obj, hit_record *hit);
void flat_normal(const scene_object *obj, hit_record *hit);
// Planes and discs reach without end: every bound is infinite.
void flat_bounds(scene_object *obj);

int cube_intersect(const ray *r, const scene_object *obj, hit_record *hit);
void cube_normal(const scene_object *obj, hit_record *hit);
void cube_bounds(scene_object *obj);

int triangle_intersect(const ray *r, const scene_object *obj, hit_record *hit);
void triangle_normal(const scene_object *obj, hit_record *hit);
void triangle_coords(const scene_object *obj, hit_record *hit);
void triangle_bounds(scene_object *obj);

// The intersect slot of a removed object: never hit.
int removed_intersect(const ray *r, const scene_object *obj, hit_record *hit);

void planar_xz_coords(const scene_object *obj, hit_record *hit);
void planar_xy_coords(const scene_object *obj, hit_record *hit);

// The kinds rayobj knows, by name, with the slots each installs.
struct object_kind {
    const char *name;
    intersect_slot intersect;
    surface_normal_slot surface_normal;
    texture_coords_slot texture_coords;
    bounds_slot set_bounds;
    int uses_default_material;  // triangles take "default" unless given -material
};
// Null when the name is none of the five.
const object_kind *find_object_kind(const char *name);
// The kind of an object by its intersect slot; null for a removed object.
const object_kind *kind_of_object(const scene_object *obj);

// Recomputes an object's bounds from its geometry, by the kind its
// intersect slot names; an object of no known kind keeps its bounds.
// Whoever changes an object's geometry calls it (and, for an indexed
// object, request_index_rebuild).
void update_object_bounds(scene_object *obj);
