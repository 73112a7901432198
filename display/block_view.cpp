// The block view's record and drawing.

#include "display/block_view.h"

#include <GL/gl.h>

#include <cstdint>

#include "recon/block_walk.h"

// Every corner point of the walk could be a leaf of its own.
static const int max_leaf_records = max_corner_points;

struct leaf_record {
    int16_t x, y, size;
    int16_t reason;
};

static leaf_record leaf_records[max_leaf_records];
static int leaf_record_count = 0;

// Outline colours by split reason.
static const float reason_colors[5][3] = {
    {0.45f, 0.45f, 0.45f},  // split_none
    {1.0f, 0.15f, 0.15f},   // split_object_edge
    {0.15f, 1.0f, 1.0f},    // split_shadow_edge
    {1.0f, 0.9f, 0.2f},     // split_shading
    {0.3f, 1.0f, 0.3f},     // split_hidden
};

void forget_leaf_blocks() { leaf_record_count = 0; }

void remember_leaf_block(int x, int y, int size, int reason)
{
    if (leaf_record_count == max_leaf_records) return;
    leaf_records[leaf_record_count++] =
        leaf_record{int16_t(x), int16_t(y), int16_t(size), int16_t(reason)};
}

void draw_block_outlines()
{
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_LINES);
    for (int i = 0; i < leaf_record_count; i++) {
        const leaf_record &r = leaf_records[i];
        const float *c = reason_colors[r.reason];
        glColor3f(c[0], c[1], c[2]);
        float x0 = r.x, y0 = r.y, x1 = float(r.x + r.size), y1 = float(r.y + r.size);
        // The top and left edges: each block draws its own, its
        // neighbours draw the others.
        glVertex2f(x0, y0);
        glVertex2f(x1, y0);
        glVertex2f(x0, y0);
        glVertex2f(x0, y1);
    }
    glEnd();
    glPopMatrix();
    glEnable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
}
