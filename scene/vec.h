// The tracer's 3-vector and its small helpers, all in 32-bit floats.
#pragma once

#include <cmath>

struct vec3 {
    float x, y, z;
};

inline vec3 vsub(const vec3 &a, const vec3 &b) { return vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 vadd(const vec3 &a, const vec3 &b) { return vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 vscale(const vec3 &a, float s) { return vec3{a.x * s, a.y * s, a.z * s}; }
inline float vdot(const vec3 &a, const vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3 vcross(const vec3 &a, const vec3 &b)
{
    return vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Multiplies by the reciprocal of the length, as every normalisation of the
// tracer does.  A zero vector becomes non-numbers; callers that can meet
// one check first.
inline void vnormalise(vec3 *a)
{
    float inv = 1.0f / std::sqrt(a->x * a->x + a->y * a->y + a->z * a->z);
    a->x *= inv;
    a->y *= inv;
    a->z *= inv;
}
