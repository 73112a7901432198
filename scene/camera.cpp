// PLACEHOLDER until the camera is written.
#include "scene/camera.h"

static camera the_camera;
camera *current_camera = &the_camera;
vec3 view_right, view_up;
float half_width, view_half_height;
vec3 camera_from, camera_lookat, fog_color;
float fog_start, fog_scale = 0.01f;

void reset_camera() {}
int look_at(camera *, const vec3 *) { return 0; }
