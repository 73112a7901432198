// PLACEHOLDER until shading is written.
#include "trace/shading.h"

int reflection_depth = 0;
sample reflection_ring[reflection_ring_size];

void plain_shade(const vec3 *, vec3 *, const material *, int, sample *, float, float, float) {}
void reflective_shade(const vec3 *, vec3 *, const material *, int, sample *, float, float,
                      float)
{
}
