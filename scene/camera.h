// The camera, its derived view axes and the fog settings.
#pragma once

#include "scene/scene.h"

struct camera {
    vec3 dir;           // unit view direction
    vec3 from;          // eye
    vec3 up;            // up reference, normalised by every look_at
    float half_height;  // tan of half the vertical field of view (45 degrees at start)
    float aspect;       // view width over height: 1.4 in a 4:3 window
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

// Whether a raycam call gave -from or -lookat since the last reset.
extern int camera_aimed;

// Start-up values of the camera record and the raycam settings.
void reset_camera();
// tan of half a vertical field of view of the given degrees, each step
// rounded to a float as the start-up value is: 0.41421357 for 45.
float fov_half_height(float degrees);
// Sets the current camera's vertical field of view; the extents primary
// rays read follow at once when a look_at has derived them.
void set_field_of_view(float degrees);
// The view's width over height in a window of the given size:
// 1.4 x (width / height) / (4 / 3), exactly 1.4 in every 4:3 window, so a
// sphere keeps its proportions whatever the window's shape.
float window_view_aspect(int width, int height);
// Gives the current camera the aspect of the window and the horizontal
// extent primary rays read with it; run before every frame.
void fit_view_to_window(int width, int height);
// The unit view direction and view axes of an eye with the given up
// reference looking at target.  Returns 0 and leaves them alone when they
// are not defined: the target at the eye, or the direction parallel to up.
int view_axes(vec3 eye, vec3 up_reference, vec3 target, vec3 *dir, vec3 *right, vec3 *up);
// Aims the camera at target and derives the axes.  Returns 0 and keeps the
// previous direction and axes when the target equals the eye or the view
// direction is parallel to up (the axes would not be defined).
int look_at(camera *cam, const vec3 *target);
