// Per-kind geometry of the five primitive kinds, in one row of function
// slots per kind.  Every object points at its kind's row; everything else
// calls through the row's slots, never a switch on the kind.
// Each kind lives in its own file (sphere.cpp, plane.cpp, disc.cpp,
// cube.cpp, triangle.cpp); the planar mappings in planar.cpp.
#pragma once

#include "trace/ray.h"

// Bounds: sets an object's min_ and max_ fields to a box that holds every
// point a ray can hit, from the geometry fields its kind uses.
typedef void (*bounds_slot)(scene_object *obj);
// Complete: derives from the geometry fields a script gave everything the
// other slots read besides them: the bounds, inverse_radius (1 / radius)
// and the triangle edges (v1 - v0, v2 - v0).
typedef void (*complete_slot)(scene_object *obj);
// Packet intersect: tests object k with every ray of a packet at once
// (trace/ray_packet.h), finding for each ray what the kind's intersect
// slot finds, bit for bit, and taking its hits with take_packet_hits.
// Null for a kind whose rays are tested one by one.
struct ray_packet;
typedef void (*packet_intersect_slot)(ray_packet *packet, const scene_object *obj, int k);
// Packet occludes: which of four shadow rays (trace/ray_packet.h) the
// object meets within their reach, as bits 0 .. 3: the rays for which the
// kind's intersect slot finds a hit, bit for bit.  Null for a kind whose
// shadow rays are tested one by one.
struct shadow_rays;
typedef int (*packet_occludes_slot)(const shadow_rays *rays, const scene_object *obj);

int sphere_intersect(const ray *r, const scene_object *obj, hit_record *hit);
void sphere_intersect_packet(ray_packet *packet, const scene_object *obj, int k);
int sphere_occludes_packet(const shadow_rays *rays, const scene_object *obj);
void sphere_normal(const scene_object *obj, hit_record *hit);
void sphere_coords(const scene_object *obj, hit_record *hit);
void sphere_bounds(scene_object *obj);

int plane_intersect(const ray *r, const scene_object *obj, hit_record *hit);
void plane_intersect_packet(ray_packet *packet, const scene_object *obj, int k);
int plane_occludes_packet(const shadow_rays *rays, const scene_object *obj);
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

// The intersect slot of a removed object, and of one not yet made: never
// hit.
int removed_intersect(const ray *r, const scene_object *obj, hit_record *hit);

void planar_xz_coords(const scene_object *obj, hit_record *hit);
void planar_xy_coords(const scene_object *obj, hit_record *hit);

// What the block walk may assume of a kind's shape (bits of
// object_kind::shape).  shape_convex: the object is one convex body, so
// the points where rays from one point outside it first meet it lie
// between the hits of the rays around them; shape_flat: every hit lies in
// one plane; shape_plane_fields: that plane is normal . p = mov, and the
// normal is the one shading uses (a mirror of this kind reflects every ray
// as a mirror plane does); shape_ball: the object is the ball of its
// center and radius; shape_self_occluding: a ray leaving the object's
// surface may meet it again elsewhere (a mesh's folds), so its shadow and
// mirror rays test it too (past their clearance) instead of skipping it.
enum shape_bits {
    shape_convex = 1,
    shape_flat = 2,
    shape_plane_fields = 4,
    shape_ball = 8,
    shape_self_occluding = 16
};

// A kind's row of slots.
struct object_kind {
    const char *name;
    intersect_slot intersect;
    packet_intersect_slot packet_intersect;
    packet_occludes_slot packet_occludes;
    surface_normal_slot surface_normal;
    texture_coords_slot texture_coords;
    bounds_slot set_bounds;
    complete_slot complete;
    int uses_default_material;  // triangles take "default" unless given -material
    int shape;                  // shape_bits
};
// The row of the kinds rayobj knows by name; null when the name is none
// of the five.
const object_kind *find_object_kind(const char *name);
// The rows of a removed object and of a slot whose object is not made
// yet: never hit, planar xy mapping, nothing to complete.
extern const object_kind removed_kind;
extern const object_kind unmade_kind;
// The kind of an object by its row; null for a removed or unmade object.
const object_kind *kind_of_object(const scene_object *obj);
