// The candidates of the blocks the walk is in, and the geometry that
// tells what may show inside a block.  A block's rays all lie in the
// pyramid of view spanned by its four corner rays; its candidate list
// holds every object whose bounds meet that pyramid, so a ray inside the
// block tested against the list finds what a search of the whole scene
// finds.  The walk owns a record, fills the list of each top-level block
// from the whole scene and each sub-block's from its parent's, and hands
// the record to every point it traces there.  Each point traced at a time
// needs a record of its own.
#pragma once

#include <cstdint>

#include "scene/scene.h"
#include "trace/light_bins.h"
#include "trace/sample.h"

// The rays from an apex whose directions are combinations, with weights
// of zero or more, of four edge directions; with a finite reach only the
// part of them whose points p have (p - apex) . axis <= reach; with a near
// cut only the part beyond a plane that each edge crosses start[c] from
// the apex (the rays a flat mirror sends out seem to come from the apex
// mirrored behind it, but start on the mirror).
struct view_pyramid {
    vec3 apex;
    vec3 edge[4];  // unit; corners (x0, y0), (x1, y0), (x0, y1), (x1, y1)
    vec3 side[4];  // unit inward normals of the side planes, each through the apex
    vec3 axis;     // unit mean of the edges
    float reach;   // INFINITY: not cut
    // How far outside a ray may pass and still count as inside, in
    // radians seen from the apex (make_view_pyramid sets what lists need).
    double slack;
    // Near cut: the points p with near_normal . p >= near_offset; a zero
    // near_normal (and start 0) for none.
    vec3 near_normal;
    float near_offset;
    float start[4];
};

// The pyramid of the four edge directions (unit) from apex, cut at reach,
// without a near cut.
void make_view_pyramid(const vec3 &apex, const vec3 edge[4], float reach, view_pyramid *p);

// Whether a ray of the pyramid may hit the object: 0 only when none can,
// with room for the rounding of the intersection tests (a ray the
// pyramid's slack outside counts as inside).  Removed and unmade
// objects never meet it; an object whose bounds are not finite and whose
// kind has no plane fields always does.
int object_meets_pyramid(const scene_object *obj, const view_pyramid *p);

// Nesting of lists held at once: a group of top-level blocks, a
// top-level block of the largest edge (256) halving 8 times, and a block
// whose edge is no power of two adds one level of squares.
constexpr int max_candidate_levels = 12;

// Shadow lists for primary hits: for an object hit and a light slot, the
// objects (direct and, with index shadows, indexed) that may block a
// shadow ray from a point of that object to the light.  Tested alone,
// such a list finds every occluder a search of the whole scene finds, so
// those shadow rays leave the spatial index alone.  An object with finite
// bounds has the list of its bounding ball, the same for every ray: kept
// in the walk's record (shadow_lists) for the frame (forget_occluder_lists
// at a frame's first stripe on each thread) and used by the grid's points and
// the cells traced again at the window's pixels alike.  A plane has, for a
// cell traced at the pixels, the list of the patch the cell's corner rays
// cut from it (when all four meet it in front of the eye), kept for the
// cell.  Only when there are indexed objects to leave alone
// (occluder_lists_pay): otherwise the block's short list of direct
// occluders costs less than gathering lists.  Any other object, or one
// whose list would be longer than max_cell_occluders, has none: its
// shadow rays search as before.
constexpr int max_cell_occluders = 48;

struct occluder_list {
    int object, light;
    unsigned generation;  // of the record's lists when it was made
    int count;            // -1: no list, search the whole scene
    int objects[max_cell_occluders];
};

// The lists of objects with finite bounds, made in turn in lists[] and
// found by object and light through place[]; a list of another generation
// is not there.  2,048 lists of 208 bytes hold a list for each of a
// thousand objects seen in two lights' shadows; past that the oldest of
// the frame are made again.
constexpr int kept_occluder_lists = 2048;
struct occluder_lists {
    unsigned generation;
    int made;  // lists made this generation (the next one goes to made % kept_occluder_lists)
    occluder_list lists[kept_occluder_lists];
    // Where the list of object k and light slot i is: lists[place[k *
    // shading_lights + i]], when that one is of this object, light and
    // generation.
    uint16_t place[max_objects * shading_lights];
    // The indexed objects by direction from each light slot, made for a
    // generation when its first list is gathered: a list's indexed
    // objects are searched there rather than through the spatial index.
    light_bins bins[shading_lights];
    uint32_t bin_stamp[max_objects];
    uint32_t bin_pass;
};

// The geometry of one cell and its planes' lists.
constexpr int max_cell_plane_lists = 4;
struct cell_shadows {
    vec3 apex;     // the eye
    vec3 edge[4];  // unit directions of the cell's corner rays
    int index_shadows;
    int listed;  // 0: no lists (no indexed objects to leave alone)
    occluder_lists *kept;
    int plane_count;
    occluder_list planes[max_cell_plane_lists];
    // What the cell's four corners agree on: the object their primary rays
    // all hit (-1: they hit different ones, or their paths differ past it)
    // and, for each light slot, its first occluder there (-1: none) or
    // unknown_occluder where they differ.  A pixel of the cell that hits
    // known_object takes an agreed light as it is instead of tracing its
    // shadow ray: the cell is on an edge of the other lights' shadows, and
    // as between any grid points, no shadow edge of a light is looked for
    // where the corners on both sides agree about it.
    int known_object;
    int32_t known_occluder[shading_lights];
};

constexpr int32_t unknown_occluder = -2;

// Starts a cell whose corner rays leave apex along edge[0..3] (unit), with
// the lists kept in `kept`.
void begin_cell_shadows(cell_shadows *cell, const vec3 &apex, const vec3 edge[4], int index_shadows,
                        occluder_lists *kept);

// Whether primary hits' shadow rays use the lists: there are indexed
// objects, searched by shadow rays (index_shadows).
int occluder_lists_pay(int index_shadows);

// The list of the object and light slot (gathered now when it is not
// yet), or null when there is none: the shadow ray searches the whole
// scene.  Sets *count to its length.  kept_occluders: of an object with
// finite bounds seen from apex (the eye), kept in `kept`; cell_occluders:
// of any object seen in the cell.
const int *kept_occluders(occluder_lists *kept, const vec3 &apex, int index_shadows, int object,
                          int light, int *count);
const int *cell_occluders(cell_shadows *cell, int object, int light, int *count);

struct block_candidates {
    // The current block's candidates: objects[0 .. object_count - 1], each
    // once, in no particular order (a nearest-hit search does not depend
    // on it: ties go to the lower slot).
    int *objects;
    int object_count;
    // Set: the list is not used, rays search the whole scene (a block of
    // one grid cell, whose few rays would not repay gathering a list).
    int whole_scene;
    // The lists of the current block and the blocks it lies in, one after
    // another: used entries of storage.
    int used;
    int storage[max_candidate_levels * max_objects];
    // The direct objects that may block a shadow ray toward each light
    // slot from a point the top-level block's primary rays hit, in slot
    // order: tested in that order they find what all direct objects do.
    // Gathered with the top-level list; occluders_gathered 0: not
    // gathered, the shading tests every direct object.
    int occluders_gathered;
    int occluder_count[shading_lights];
    int occluders[shading_lights][aux_base];
    // The lists as gathered for the group of top-level blocks, which
    // occluders[] narrows for one of them (narrow_block_occluders).
    int group_occluder_count[shading_lights];
    int group_occluders[shading_lights][aux_base];
    // Texture coordinates of the last textured primary hit traced with this
    // record: an untextured hit's sample keeps them (they mean nothing
    // there).  Not emptied with the lists.
    float last_u, last_v;
    // Set while one cell is traced at the window's pixels: the colour of
    // its primary hits is all that is asked, so their shadow rays test the
    // cell's lists and a light behind the surface casts no shadow ray (it
    // adds no light either way, and no pixel's identity is compared
    // outside the cell).  Null: shadows as for grid points.
    cell_shadows *cell = nullptr;
    // The lists of objects with finite bounds made for cells traced at the
    // pixels in this frame.
    occluder_lists shadow_lists;
};

// Forgets the record's kept shadow lists: the scene or its lights may have
// changed since they were made (a new frame).  Emptying or filling the
// record with every object forgets them too.
void forget_occluder_lists(block_candidates *block);

// Fills the record's list with every object of the scene that may show in
// the pyramid (the top-level block's list), the only list held, and its
// occluder lists toward the lights.
void fill_block_candidates(block_candidates *block, const view_pyramid *p);
// Makes the occluder lists toward the lights those of the group's lists
// (fill_block_candidates) that may block a shadow ray from a point of the
// pyramid, one of the group's top-level blocks; in slot order still, so
// the first occluder a shadow ray finds is the one it found before.  A
// list of at most narrow_occluders_above objects is taken whole: testing
// a few objects costs a ray less than making the light's hull costs the
// block.
constexpr int narrow_occluders_above = 2;
void narrow_block_occluders(block_candidates *block, const view_pyramid *p);
// Makes the record search the whole scene, without a list.
void search_whole_scene(block_candidates *block);
// Fills the record's list with every object of the scene: the list of a
// block that may see anything; its shadow rays test every direct object.
void reset_block_candidates(block_candidates *block);
// Makes the current list the objects of the current one that may show in
// the pyramid (a sub-block's), held after it.  The caller restores
// objects, object_count and used when done with the sub-block.
void narrow_block_candidates(block_candidates *block, const view_pyramid *p);

// Whether anything may show between the corners of a block whose four
// corners saw the same object under the same shadows, other than the
// straight blend of the corners: an object that the corners did not see
// in front of it (or in front of what its mirror shows, level after
// level), or an occluder whose shadow edge may fall inside it.  edge: the
// unit primary directions of the corners from the view's eye; corner:
// their samples.  1: the block must be split to be drawn right.
int block_may_hide(const frame_view *view, const block_candidates *block, const vec3 edge[4],
                   const sample *const corner[4]);
