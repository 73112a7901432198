// PLACEHOLDER until the primitives are written.
#include "trace/primitives.h"

void planar_xz_coords(ray *, const vec3 *point, int, float *u, float *v)
{
    *u = 10 * point->x;
    *v = 10 * point->z;
}

void planar_xy_coords(ray *, const vec3 *point, int, float *u, float *v)
{
    *u = 70 * point->x;
    *v = 70 * point->y;
}
