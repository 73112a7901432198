// The user's moves of the camera, on the raycam points.

#include "app/view_navigation.h"

#include <cmath>

#include "scene/camera.h"

// Radians a pixel of drag turns the view: a drag across an 800-pixel
// window turns it by about 230 degrees.
static const float radians_per_pixel = 0.005f;
// How close to the up axis the view may turn, in radians from it.
static const float pole_margin = 0.02f;

// Aims the camera from eye at target, as raycam does.  Returns 0 and
// changes nothing when the view is not defined (eye on target, view along
// the up axis).
static int aim(vec3 eye, vec3 target)
{
    vec3 previous = current_camera->from;
    current_camera->from = eye;
    if (!look_at(current_camera, &target)) {
        current_camera->from = previous;
        return 0;
    }
    camera_from = eye;
    camera_lookat = target;
    camera_aimed = 1;
    return 1;
}

// Starts a move: the script's camera is kept to go back to.
static void begin_move(view_navigation *nav)
{
    if (nav->moved) return;
    nav->script_from = camera_from;
    nav->script_lookat = camera_lookat;
}

static void end_move(view_navigation *nav, vec3 eye, vec3 target)
{
    if (!aim(eye, target)) return;
    nav->moved = 1;
    nav->from = eye;
    nav->lookat = target;
}

// v turned by angle radians around the unit axis (Rodrigues' formula).
static vec3 turn(vec3 v, vec3 axis, float angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    vec3 cross = vcross(axis, v);
    float along = vdot(axis, v) * (1 - c);
    return vec3{v.x * c + cross.x * s + axis.x * along, v.y * c + cross.y * s + axis.y * along,
                v.z * c + cross.z * s + axis.z * along};
}

static vec3 unit(vec3 v)
{
    float length = std::sqrt(vdot(v, v));
    return length > 0 ? vscale(v, 1 / length) : v;
}

void orbit_view(view_navigation *nav, int dx, int dy)
{
    begin_move(nav);
    vec3 offset = vsub(camera_from, camera_lookat);
    vec3 up = unit(current_camera->up);
    // The scene turns with the hand: a drag to the right takes the eye to
    // the left round the target, a drag down takes it up over the top
    // (the world's y axis points down the screen).
    offset = turn(offset, up, radians_per_pixel * float(dx));
    vec3 turned = turn(offset, unit(view_right), -radians_per_pixel * float(dy));
    // Over the pole the view would flip: the vertical part of the turn is
    // left out there.
    float cosine = vdot(unit(turned), up);
    if (std::fabs(cosine) < std::cos(pole_margin)) offset = turned;
    end_move(nav, vadd(camera_lookat, offset), camera_lookat);
}

void dolly_view(view_navigation *nav, int steps)
{
    begin_move(nav);
    vec3 offset = vsub(camera_from, camera_lookat);
    float scale = std::pow(6.0f / 7.0f, float(steps));
    vec3 closer = vscale(offset, scale);
    if (!(vdot(closer, closer) > 1e-8f)) return;
    end_move(nav, vadd(camera_lookat, closer), camera_lookat);
}

void fly_view(view_navigation *nav, int forward, int right, int up)
{
    begin_move(nav);
    vec3 offset = vsub(camera_lookat, camera_from);
    float step = std::sqrt(vdot(offset, offset)) / 20;
    // view_up points down the screen, as the world's y axis does.
    vec3 move = vadd(vadd(vscale(unit(offset), step * float(forward)),
                          vscale(unit(view_right), step * float(right))),
                     vscale(unit(view_up), -step * float(up)));
    end_move(nav, vadd(camera_from, move), vadd(camera_lookat, move));
}

void print_view(FILE *to)
{
    std::fprintf(to, "raycam -from %.7g %.7g %.7g -lookat %.7g %.7g %.7g\n", camera_from.x,
                 camera_from.y, camera_from.z, camera_lookat.x, camera_lookat.y, camera_lookat.z);
}

void return_to_script_view(view_navigation *nav)
{
    if (!nav->moved) return;
    nav->moved = 0;
    aim(nav->script_from, nav->script_lookat);
}

void keep_view_over_rebuild(view_navigation *nav)
{
    if (!nav->moved) return;
    nav->script_from = camera_from;
    nav->script_lookat = camera_lookat;
    aim(nav->from, nav->lookat);
}
