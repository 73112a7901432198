// The camera of a scene whose script never aimed it.

#include <algorithm>
#include <cmath>

#include "scene/camera.h"
#include "scene/scene.h"
#include "trace/default_camera.h"
#include "trace/object_pool.h"

// Whether an object has bounds of finite extent (planes and discs do not)
// and is in the scene.
static int finite_object(const scene_object *obj)
{
    return !object_removed(obj) && std::isfinite(obj->min_x) && std::isfinite(obj->max_x) &&
           std::isfinite(obj->min_y) && std::isfinite(obj->max_y) && std::isfinite(obj->min_z) &&
           std::isfinite(obj->max_z);
}

// Grows the box lo .. hi by the object's bounds.
static void take_bounds(const scene_object *obj, vec3 *lo, vec3 *hi)
{
    lo->x = std::min(lo->x, obj->min_x);
    lo->y = std::min(lo->y, obj->min_y);
    lo->z = std::min(lo->z, obj->min_z);
    hi->x = std::max(hi->x, obj->max_x);
    hi->y = std::max(hi->y, obj->max_y);
    hi->z = std::max(hi->z, obj->max_z);
}

int aim_camera_at_scene()
{
    if (camera_aimed) return 0;
    const float huge = 3e38f;
    vec3 lo = {huge, huge, huge}, hi = {-huge, -huge, -huge};
    int found = 0;
    for (int i = 0; i < object_count; i++) {
        if (finite_object(&object_pool[i])) take_bounds(&object_pool[i], &lo, &hi), found = 1;
    }
    for (int i = aux_base; i < aux_object_count; i++) {
        if (finite_object(&object_pool[i])) take_bounds(&object_pool[i], &lo, &hi), found = 1;
    }
    vec3 centre = {0, 0, 0};
    float radius = 1;
    if (found) {
        centre = vec3{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
        vec3 half = {(hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2};
        radius = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
        if (!(radius > 0)) radius = 1;
    }
    // A sphere of this radius fills the 45 degree view at radius /
    // sin(22.5 degrees); a fifth more leaves a margin around it.
    float distance = 1.2f * radius / std::sin(float(3.141592653589793 / 8));
    camera_from = vec3{centre.x, centre.y, centre.z - distance};
    camera_lookat = centre;
    current_camera->from = camera_from;
    look_at(current_camera, &camera_lookat);
    return 1;
}
