// Composition of one frame: the traced picture from the vertex batches and
// the mixed quads, then the lens flares.  The untextured quads are drawn
// as they are; everything else is added onto what is below it: the
// textured quads and mixed blocks onto black, the fog layer onto the
// textured quads, the flares onto the picture.

#include "display/render_frame.h"

#include <GL/gl.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "display/constant_rows.h"
#include "display/fill_path.h"
#include "display/filled_picture.h"
#include "display/grid.h"
#include "display/window.h"
#include "flares/flares.h"
#include "recon/batches.h"
#include "recon/block_walk.h"
#include "recon/every_pixel.h"
#include "recon/pixel_edges.h"
#include "recon/pixel_fill.h"
#include "scene/camera.h"
#include "scene/console.h"
#include "scene/settings.h"
#include "trace/primary.h"

// The lens flares are drawn in a fixed space of this many units across and
// down, whatever the trace grid.
static const int overlay_grid = 256;

// The frame's quads: the walk fills them (frame_output), flush_batch_now
// draws one that fills up in the middle of the walk, render_frame the rest.
static quad_batches frame_batches;

// Draws the first `vertices` vertices of a batch as quads, those inside
// the grid first and those reaching past it in a call of their own (see
// quads_inside_first); `inside` is how many of them lie inside.  Quads
// inside may have been merged to fewer: `merged` of them are drawn.
static void draw_quads_apart(int merged, int inside, int vertices)
{
    if (merged > 0) glDrawArrays(GL_QUADS, 0, merged);
    if (vertices > inside) glDrawArrays(GL_QUADS, inside, vertices - inside);
}

// Draws the quads of texture batch slot with its texture bound (batch 0
// holds the texture named by frame_batches.overflow_texture_id).  Expects the vertex,
// colour and texture-coordinate arrays enabled and GL_TEXTURE_2D on.
static void draw_texture_batch(int slot)
{
    vertex_batch *vb = &frame_batches.texture[slot];
    glBindTexture(GL_TEXTURE_2D, slot == 0 ? frame_batches.overflow_texture_id : slot);
    glVertexPointer(3, GL_FLOAT, 0, vb->vertices);
    glColorPointer(3, GL_FLOAT, 0, vb->colors);
    glTexCoordPointer(2, GL_FLOAT, 0, vb->texcoords);
    int inside = quads_inside_first(vb, frame_batches.count[slot], grid_width, grid_height);
    draw_quads_apart(inside, inside, frame_batches.count[slot]);
}

// Draws the untextured quads without blending: no other quad covers their
// pixels, and what the clear left there is black, so writing the colours
// gives the pixels adding them would, and the GL need not read the picture
// back to add.  One-colour quads go as rows (the software GL's cost goes
// with the number of quads as much as with their pixels; the batch is
// rewritten, which is all it is still needed for).  Expects the vertex and
// colour arrays enabled, texturing off and blending on, which it leaves on.
static void draw_untextured_batch()
{
    const int count = frame_batches.count[untextured_slot];
    int inside = quads_inside_first(&frame_batches.untextured, count, grid_width, grid_height);
    int merged = merge_constant_rows(&frame_batches.untextured, inside, grid_width, grid_height);
    glDisable(GL_BLEND);
    glVertexPointer(3, GL_FLOAT, 0, frame_batches.untextured.vertices);
    glColorPointer(3, GL_FLOAT, 0, frame_batches.untextured.colors);
    draw_quads_apart(merged, inside, count);
    glEnable(GL_BLEND);
}

// Adds the fog layer over the textured quads, one-colour quads as rows and
// those without fog not at all.  Expects the vertex and colour arrays
// enabled, texturing off and additive blending.
static void draw_fog_layer_batch()
{
    const int count = frame_batches.count[fog_layer_slot];
    int inside = quads_inside_first(&frame_batches.fog_layer, count, grid_width, grid_height);
    int merged = merge_constant_rows(&frame_batches.fog_layer, inside, grid_width, grid_height);
    glVertexPointer(3, GL_FLOAT, 0, frame_batches.fog_layer.vertices);
    glColorPointer(3, GL_FLOAT, 0, frame_batches.fog_layer.colors);
    draw_quads_apart(merged, inside, count);
}

// Draws a full batch in the middle of the walk and leaves the GL state as
// the walk had it: texturing off, no client arrays, additive blending.
// Quads that are added may come in any order, and untextured ones cover
// pixels nothing else does, so drawing early changes nothing in the
// picture.
static void flush_batch_now(int slot)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    if (slot == untextured_slot) {
        draw_untextured_batch();
    } else if (slot == fog_layer_slot) {
        draw_fog_layer_batch();
    } else {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnable(GL_TEXTURE_2D);
        draw_texture_batch(slot);
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Makes the GL draw the immediate-mode quads it has gathered: a change of
// blending state, put back at once, does (the walk draws with additive
// blending).
static void hand_on_gathered_quads()
{
    glBlendFunc(GL_ONE, GL_ZERO);
    glBlendFunc(GL_ONE, GL_ONE);
}

// A mixed block in immediate mode, in the state the walk runs in
// (texturing off, additive blending); colours in quad vertex order.
static void draw_mixed_now(const vec3 colors[4], int x, int y, int size)
{
    const int vx[4] = {x, x, x + size, x + size};
    const int vy[4] = {y, y + size, y + size, y};
    // The GL gathers immediate-mode quads and draws them together; a quad
    // reaching past the grid goes alone (see quads_inside_first), the
    // gathered quads handed on before it and it before the next: a change
    // of state hands them on.
    const bool past_grid = x + size > grid_width || y + size > grid_height;
    if (past_grid) hand_on_gathered_quads();
    glBegin(GL_QUADS);
    for (int c = 0; c < 4; c++) {
        glColor3f(colors[c].x, colors[c].y, colors[c].z);
        glVertex2i(vx[c], vy[c]);
    }
    glEnd();
    if (past_grid) hand_on_gathered_quads();
}

// The GL drawing the walk calls when a batch is full or a block is mixed.
void install_frame_drawing()
{
    flush_batch = flush_batch_now;
    draw_mixed_colors = draw_mixed_now;
}

// The picture the walk threads fill when frame_fill is fill_cpu.
static pixel_frame filled_picture;
// When the GL draws the quads: where the edge cells' pixels are traced,
// and which pixels they wrote.
static pixel_frame edge_picture;
static edge_pixel_list frame_edge_pixels;

// The pixels of the edge cells, listed by the walk, drawn over the quads
// as points of one pixel at the pixels' centres (window coordinates),
// replacing what the quads drew there.  Leaves the grid's projection and
// blending on.
static void draw_edge_pixels(const pixel_frame *frame, const edge_pixel_list *list)
{
    const size_t count = list->where.size();
    if (count == 0) return;
    // Kept from frame to frame: they grow only when a frame has more edge
    // pixels than any before.
    static std::vector<float> points;
    static std::vector<uint8_t> colours;
    if (points.size() < 2 * count) points.resize(2 * count);
    if (colours.size() < 3 * count) colours.resize(3 * count);
    for (size_t i = 0; i < count; i++) {
        const int column = static_cast<int>(list->where[i] & 0xFFFF);
        const int row = static_cast<int>(list->where[i] >> 16);
        const uint32_t pixel = pixel_row(frame, row)[column];
        points[2 * i] = static_cast<float>(column) + 0.5f;
        points[2 * i + 1] = static_cast<float>(row) + 0.5f;
        colours[3 * i] = static_cast<uint8_t>(pixel >> 16);
        colours[3 * i + 1] = static_cast<uint8_t>(pixel >> 8);
        colours[3 * i + 2] = static_cast<uint8_t>(pixel);
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, frame->width, frame->height, 0, -1, 1);
    glDisable(GL_BLEND);
    glPointSize(1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, points.data());
    glColorPointer(3, GL_UNSIGNED_BYTE, 0, colours.data());
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(count));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_BLEND);
    set_grid_size(grid_width, grid_height);
}

static double milliseconds_now()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// The lens flares in their own space, added onto the picture, and the GL
// state back as the frame found it.
static void finish_frame(frame_times *times, double start)
{
    if (lensflares) {
        int w = grid_width, h = grid_height;
        set_grid_size(overlay_grid, overlay_grid);
        glEnable(GL_TEXTURE_2D);
        draw_lens_flares();
        set_grid_size(w, h);
    }

    glPopMatrix();
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    times->draw_ms = milliseconds_now() - start - times->trace_ms;
}

// A frame whose picture the walk fills (frame_fill is fill_cpu, or
// every_pixel): shows the previous frame, the walk threads write every
// pixel, the GL shows the picture and adds the flares onto it.  Nothing
// is cleared: the picture covers the window.  The block walk's other
// threads start on the frame before the previous one is shown, and the
// calling thread joins them once it is: the previous frame was drawn
// whole, flares, overlay and snapshots, before this frame's script ran,
// and showing it reads nothing the walk writes (glDrawPixels took its
// own copy of the picture).  A window resized meanwhile gets the frame
// walked again at its new size.
static void render_filled_frame(const frame_view *view, frame_times *times, double start,
                                int every_pixel)
{
    glDisable(GL_TEXTURE_2D);
    glPushMatrix();
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);

    reset_batches(&frame_batches);
    prepare_pixel_frame(&filled_picture, screen_width, screen_height, grid_width, grid_height);
    double trace_start = milliseconds_now();
    double present_ms = 0;
    if (every_pixel) {
        present();
        present_ms = milliseconds_now() - trace_start;
        times->traced_points = trace_frame_pixels(view, &filled_picture, view->edge_samples);
        times->leaf_blocks = 0;
    } else {
        const frame_output output{&frame_batches, &filled_picture, nullptr, nullptr};
        begin_frame_blocks(view, &output);
        present();
        present_ms = milliseconds_now() - trace_start;
        walk_figures figures = end_frame_blocks();
        if (filled_picture.width != screen_width || filled_picture.height != screen_height) {
            prepare_pixel_frame(&filled_picture, screen_width, screen_height, grid_width,
                                grid_height);
            figures = trace_frame_blocks(view, &output);
        }
        times->traced_points = figures.traced_points;
        times->leaf_blocks = figures.leaf_blocks;
    }
    times->trace_ms = milliseconds_now() - trace_start;
    chatter("%d vertex pos \n", frame_batches.untextured_quads);
    show_filled_picture(&filled_picture);
    finish_frame(times, start);
    // Showing the previous frame is the GL's work, done while the walk ran.
    times->draw_ms += present_ms;
}

// One frame, in an order that matters: the view's shape and transform
// first (the flares and every ray of the frame use them), then the swap
// that shows the previous frame (with the picture filled by the walk
// threads, while they start on this one), then clearing, the walk (which draws
// mixed blocks at once), the texture batches in ascending name, the fog
// layer of textured quads, the untextured batch and the lens flares in
// their 256 x 256 space; with the picture filled by the walk threads, the
// walk, the picture and the flares.  Prints the frame's untextured quad
// count.  Leaves the grid size as it found it.  The walk and the tracer
// see the camera, the grid and the fog through the frame's view, made here
// once.
void render_frame(frame_times *times, int every_pixel)
{
    double start = milliseconds_now();
    fit_view_to_window(screen_width, screen_height);
    frame_view view;
    make_frame_view(&view);
    update_view_transform(&view, view_transform);
    if (frame_fill == fill_cpu || every_pixel) {
        render_filled_frame(&view, times, start, every_pixel);
        return;
    }
    present();
    glClearColor(0, 0, 0, 1);
    // Nothing is depth-tested: the depth buffer is never cleared.
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glPushMatrix();
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);

    reset_batches(&frame_batches);
    frame_edge_pixels.where.clear();
    frame_output output{&frame_batches, nullptr, nullptr, &frame_edge_pixels};
    if (pixel_edges) {
        prepare_pixel_frame(&edge_picture, screen_width, screen_height, grid_width, grid_height);
        output.edge_frame = &edge_picture;
    }
    double trace_start = milliseconds_now();
    walk_figures figures = trace_frame_blocks(&view, &output);
    times->traced_points = figures.traced_points;
    times->leaf_blocks = figures.leaf_blocks;
    times->trace_ms = milliseconds_now() - trace_start;

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    for (int b = 0; b < texture_batches; b++) {
        if (frame_batches.count[b] == 0) continue;
        glEnable(GL_TEXTURE_2D);
        draw_texture_batch(b);
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    chatter("%d vertex pos \n", frame_batches.untextured_quads);
    draw_fog_layer_batch();
    draw_untextured_batch();
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    draw_edge_pixels(&edge_picture, &frame_edge_pixels);

    finish_frame(times, start);
}
