// Rays as the intersection functions receive them.
#pragma once

#include "scene/scene.h"
#include "trace/hit.h"

struct ray {
    vec3 *origin;     // not owned: callers move a ray by changing the vector
    vec3 *direction;  // unit length for the tracer's rays; nothing relies on it
};

// origin + t * direction.
inline vec3 ray_point(const ray *r, float t)
{
    return vec3{r->origin->x + t * r->direction->x, r->origin->y + t * r->direction->y,
                r->origin->z + t * r->direction->z};
}
