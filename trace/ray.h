// Rays as the intersection functions receive them.
#pragma once

#include <cmath>

#include "scene/scene.h"
#include "trace/hit.h"

// A ray and the part of it a hit may lie in: distances t with
// tmin <= t < tmax, in units of the direction's length.  Every kind's
// intersect slot keeps to the interval besides its own rule against
// meeting the surface a ray leaves (a plane's 0.0001, a triangle's t > 0).
struct ray {
    vec3 origin;
    vec3 direction;  // unit length for the tracer's rays; nothing relies on it
    float tmin;      // 0 for every ray the tracer makes
    float tmax;      // infinity, or how far a shadow ray reaches toward its light
    // Set: any hit in the interval answers the ray (a shadow ray asks only
    // whether something blocks it), so a kind whose test searches many
    // surfaces (a mesh) may return the first it finds, not the nearest.
    int any_hit;
};

// A ray that reaches from its origin on without end.
inline ray unbounded_ray(vec3 origin, vec3 direction)
{
    return ray{origin, direction, 0, INFINITY, 0};
}

// Whether distance t lies in the ray's interval (never for a NaN).
inline int ray_reaches(const ray *r, float t) { return t >= r->tmin && t < r->tmax; }

// origin + t * direction.
inline vec3 ray_point(const ray *r, float t)
{
    return vec3{r->origin.x + t * r->direction.x, r->origin.y + t * r->direction.y,
                r->origin.z + t * r->direction.z};
}
