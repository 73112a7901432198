// Lens flares: the flare tables and the per-frame pass that strings the
// loaded flares along the line from the screen centre through light 0.

#include "flares/flares.h"

#include <GL/gl.h>

#include <cmath>

#include "scene/camera.h"
#include "scene/scene.h"
#include "scene/vec.h"
#include "trace/primary.h"
#include "trace/primitives.h"
#include "trace/ray.h"
#include "trace/trace_grid.h"

// Indexed by flare number.  rayflare fills a slot; the pass reads slots
// 1 .. max_flares - 1 (rayflare refuses slot 0, which is never drawn).
int32_t flare_texture[max_flares];    // GL texture name; 0: none
float flare_mul[max_flares];          // position along the line, "-mul" / 256
int32_t flare_half_size[max_flares];  // half edge in overlay units; 0: not drawn
uint8_t *flare_texels[max_flares];    // the sprite's texel block; null: none

// Empty slots: nothing is drawn until a script loads a flare.
void reset_flares()
{
    for (int i = 0; i < max_flares; i++) {
        flare_texture[i] = 0;
        flare_mul[i] = 0;
        flare_half_size[i] = 0;
        delete[] flare_texels[i];
        flare_texels[i] = nullptr;
    }
}

// Non-zero when a direct object lies between the light and the eye: the
// ray from the light toward the eye hits it nearer than the eye at
// distance d.  Objects only in the spatial index are not tested, so they
// never hide the light.
static int light_hidden(vec3 light_position, vec3 toward_eye, float d)
{
    ray r{light_position, toward_eye, 0, d, 1};
    for (int k = 0; k < object_count; k++) {
        const scene_object *obj = &object_pool[k];
        hit_record hit;
        if (obj->kind->intersect(&r, obj, &hit)) return 1;
    }
    return 0;
}

// Steps of the pass that decide whether flares are drawn, in the order
// that keeps it cheap: a missing light stops at once, the occlusion ray
// comes before the projection.  On 1, *sx and *sy are the light's screen
// offsets from the centre (-1 .. 1 across the grid; +sx toward the right
// edge, +sy toward the top) and *brightness is 1 / (distance to the eye)^2.
// Reads the view transform of the current frame and the current grid.
int flare_visibility(float *sx, float *sy, float *brightness)
{
    const light *lit = light_slots[0];
    if (!lit) return 0;

    const camera *cam = current_camera;
    vec3 v = vsub(cam->from, lit->position);
    float d = std::sqrt(vdot(v, v));
    // A light at the eye has no direction to it and no screen position.
    if (!(d > 0)) return 0;
    float k = 1 / (d * d);
    vec3 u = vec3{v.x / d, v.y / d, v.z / d};

    if (light_hidden(lit->position, u, d)) return 0;

    // v points from the light to the eye, so a light in front of the eye
    // has a negative depth; at depth 0 it lies in the eye's plane and has
    // no screen position.
    vec3 c = transform_point(view_transform, v.x, v.y, v.z);
    if (!(c.z < 0)) return 0;
    float x = c.x / c.z / cam->aspect / cam->half_height;
    float y = -(c.y / c.z) / cam->half_height;

    float column = grid_half_width - grid_half_width * x;
    float row = grid_half_height - grid_half_height * y;
    if (!(column >= 0 && column <= grid_width && row >= 0 && row <= grid_height)) return 0;

    *sx = x;
    *sy = y;
    *brightness = k;
    return 1;
}

// The per-frame pass, run by the frame composition with the 256 x 256
// overlay grid set, texturing on and additive blending.  Draws every
// loaded flare slot from 1 on as a textured square tinted by the light's
// colour times its brightness, centred at m times the light's offset from
// the screen centre in whole grid widths (m = 0.5 puts it on the light).
// A negative half size turns the square half round.  Changes neither
// blending nor the projection; leaves the last flare texture bound.
void draw_lens_flares()
{
    float sx, sy, k;
    if (!flare_visibility(&sx, &sy, &k)) return;
    const vec3 &color = light_slots[0]->color;

    for (int i = 1; i < max_flares; i++) {
        if (flare_half_size[i] == 0) continue;
        float m = flare_mul[i];
        float r = static_cast<float>(flare_half_size[i]);
        float cx = grid_half_width + grid_width * (m * sx);
        float cy = grid_half_height - grid_height * (m * sy);

        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(flare_texture[i]));
        glBegin(GL_QUADS);
        glColor3f(k * color.x, k * color.y, k * color.z);
        glTexCoord2f(0, 0);
        glVertex2f(cx - r, cy - r);
        glTexCoord2f(1, 0);
        glVertex2f(cx + r, cy - r);
        glTexCoord2f(1, 1);
        glVertex2f(cx + r, cy + r);
        glTexCoord2f(0, 1);
        glVertex2f(cx - r, cy + r);
        glEnd();
    }
}
