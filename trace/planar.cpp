// Planar texture mappings, by world coordinates of the hit point.

#include "trace/primitives.h"

// The texture repeats every 25.6 units along x and z, whatever the
// surface's orientation.
void planar_xz_coords(const scene_object *, hit_record *hit)
{
    hit->u = 10 * hit->point.x;
    hit->v = 10 * hit->point.z;
}

// What every new object has until its kind installs its own mapping.
void planar_xy_coords(const scene_object *, hit_record *hit)
{
    hit->u = 70 * hit->point.x;
    hit->v = 70 * hit->point.y;
}
