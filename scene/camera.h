// The camera, its derived view axes and the fog settings.
#pragma once

#include "scene/scene.h"

struct camera {
    vec3 dir;           // unit view direction
    vec3 from;          // eye
    vec3 up;            // up reference, normalised by every look_at
    float half_height;  // tan of half the 45 degree vertical field of view
    float aspect;
};

extern camera *current_camera;

// Derived by look_at; 0 until the first one.
extern vec3 view_right;
extern vec3 view_up;
extern float half_width;
extern float view_half_height;  // the copy primary rays read

// Points and fog set by raycam; kept between calls.
extern vec3 camera_from;
extern vec3 camera_lookat;
extern vec3 fog_color;
extern float fog_start;
extern float fog_scale;

// Start-up values of the camera record and the raycam settings.
void reset_camera();
// Aims the camera at target and derives the axes.  Returns 0 and keeps the
// previous direction and axes when the target equals the eye or the view
// direction is parallel to up (the axes would not be defined).
int look_at(camera *cam, const vec3 *target);
