// Planar texture mappings, by world coordinates of the hit point.

#include "trace/primitives.h"

// The texture repeats every 25.6 units along x and z, whatever the
// surface's orientation.
void planar_xz_coords(ray *, const vec3 *point, int, float *u, float *v)
{
    *u = 10 * point->x;
    *v = 10 * point->z;
}

// What every new object has until its kind installs its own mapping.
void planar_xy_coords(ray *, const vec3 *point, int, float *u, float *v)
{
    *u = 70 * point->x;
    *v = 70 * point->y;
}
