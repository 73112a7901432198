// The camera record, the view axes derived from it and the fog settings.

#include "scene/camera.h"

#include <cmath>

static camera the_camera;
camera *current_camera = &the_camera;

vec3 view_right;
vec3 view_up;
float half_width;
float view_half_height;

vec3 camera_from;
vec3 camera_lookat;
int camera_aimed;
vec3 fog_color;
float fog_start;
float fog_scale = 0.01f;

// Width over height of the view in a 4:3 window.
static const float view_aspect = 1.4f;
static const float start_fov = 45;

// tan of half the angle, times the length of the (unit) view direction,
// with every step rounded to a float.
float fov_half_height(float degrees)
{
    float angle = static_cast<float>(3.141592653589793 * degrees / 180);
    float half_angle = static_cast<float>(angle / 2.0);
    float tangent = static_cast<float>(std::tan(static_cast<double>(half_angle)));
    float direction_length = 1;
    return tangent * direction_length;
}

void set_field_of_view(float degrees)
{
    current_camera->half_height = fov_half_height(degrees);
    if (view_half_height == 0) return;  // no look_at yet: rays look straight ahead
    view_half_height = current_camera->half_height;
    half_width = current_camera->aspect * view_half_height;
}

// (3 width) / (4 height) is exactly 1 in a 4:3 window, so such a window
// keeps 1.4f to the bit.
float window_view_aspect(int width, int height)
{
    if (width <= 0 || height <= 0) return view_aspect;
    double shape = (3.0 * width) / (4.0 * height);
    return static_cast<float>(static_cast<double>(view_aspect) * shape);
}

void fit_view_to_window(int width, int height)
{
    current_camera->aspect = window_view_aspect(width, height);
    half_width = current_camera->aspect * view_half_height;
}

void reset_camera()
{
    the_camera.dir = vec3{0, 0, 1};
    the_camera.from = vec3{0, -3, 0};
    the_camera.up = vec3{0, 1, 0};
    the_camera.half_height = fov_half_height(start_fov);
    the_camera.aspect = view_aspect;
    current_camera = &the_camera;

    view_right = vec3{0, 0, 0};
    view_up = vec3{0, 0, 0};
    half_width = 0;
    view_half_height = 0;

    camera_from = vec3{0, 0, 0};
    camera_lookat = vec3{0, 0, 0};
    camera_aimed = 0;
    fog_color = vec3{0, 0, 0};
    fog_start = 0;
    fog_scale = 0.01f;
}

// v scaled by the reciprocal of its length, in floats.  Returns 0 and
// leaves *unit alone when v has no direction (zero, or not finite).
static int unit_vector(vec3 v, vec3 *unit)
{
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0) || !std::isfinite(length)) return 0;
    float inv = 1 / length;
    *unit = vec3{v.x * inv, v.y * inv, v.z * inv};
    return 1;
}

// right = up x dir and up' = dir x right, both normalised, so right points
// to the viewer's right when up is up.
int view_axes(vec3 eye, vec3 up_reference, vec3 target, vec3 *dir, vec3 *right, vec3 *up)
{
    vec3 d, r, true_up;
    vec3 toward = vec3{target.x - eye.x, target.y - eye.y, target.z - eye.z};
    if (!unit_vector(toward, &d)) return 0;
    const vec3 &u = up_reference;
    vec3 cross = vec3{u.y * d.z - u.z * d.y, u.z * d.x - u.x * d.z, u.x * d.y - u.y * d.x};
    if (!unit_vector(cross, &r)) return 0;
    cross = vec3{d.y * r.z - d.z * r.y, d.z * r.x - d.x * r.z, d.x * r.y - d.y * r.x};
    if (!unit_vector(cross, &true_up)) return 0;
    *dir = d;
    *right = r;
    *up = true_up;
    return 1;
}

// Nothing changes on failure.
int look_at(camera *cam, const vec3 *target)
{
    vec3 dir, right, true_up, up;
    if (!view_axes(cam->from, cam->up, *target, &dir, &right, &true_up)) return 0;
    if (!unit_vector(cam->up, &up)) return 0;

    cam->dir = dir;
    cam->up = up;
    view_right = right;
    view_up = true_up;
    half_width = cam->aspect * cam->half_height;
    view_half_height = cam->half_height;
    return 1;
}
