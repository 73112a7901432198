// One-cell leaf blocks on an edge traced again at the window's pixels.

#include "recon/pixel_edges.h"

#include "recon/block_walk.h"
#include "recon/every_pixel.h"
#include "trace/nearest_hit.h"
#include "trace/primary.h"
#include "trace/ray_packet.h"
#include "trace/shading.h"

// Whether two samples' paths differ at some level: in its length, the
// object met, or which lights reach the point met.
static int paths_differ(const sample *a, const sample *b)
{
    if (a->path_length != b->path_length) return 1;
    for (int level = 0; level < a->path_length; level++) {
        const path_hit &p = a->path[level], &q = b->path[level];
        if (p.object != q.object) return 1;
        for (int i = 0; i < shading_lights; i++) {
            if ((p.light_occluder[i] >= 0) != (q.light_occluder[i] >= 0)) return 1;
        }
    }
    return 0;
}

int corners_disagree(const sample *const corner[4])
{
    for (int c = 1; c < 4; c++) {
        if (corner[c]->identity != corner[0]->identity) return 1;
        if (paths_differ(corner[c], corner[0])) return 1;
    }
    return 0;
}

// The cell's pixels, walked as the grid is: the pixels at the corners of a
// rectangle of them traced; where those four agree about what they see
// and their colours lie close, the pixels between them blended; where not,
// the rectangle halved across its longer side, until every pixel between
// disagreeing ones is traced.  A cell spans a few pixels each way, so an
// edge that enters and leaves a rectangle between its corner pixels is a
// sliver narrower than a pixel or two.
//
// What one traced pixel of a cell is known by: its pixel and what its
// centre's ray saw.
struct pixel_probe {
    uint32_t pixel;  // of its centre alone, also when the pixel shows more rays

    uint32_t identity;
    int32_t path_length;
    int32_t objects[max_path_levels];
    uint32_t lit;  // bit level * shading_lights + light: the light reaches the point
    const uint8_t *texels;
    int traced;  // 0: not traced (yet)
};

// Pixels a cell may span each way for its pixels to be walked; a larger
// cell (a small grid in a large window) has every pixel traced.  32 x 32
// probes of 40 bytes on the walking thread's stack.
constexpr int max_cell_pixels = 32;

// A cell's pixels being walked: the frame, the cell's first pixel, its
// probes (max_cell_pixels to a row) and the rays traced so far.  With a
// packet ahead, the nearest-hit searches of all its pixels' rays were
// begun together beforehand, the cell's columns to a row of the packet.
struct cell_walk {
    const frame_view *view;
    pixel_frame *frame;
    edge_pixel_list *list;
    block_candidates *block;
    int column0, row0;
    pixel_probe probes[max_cell_pixels * max_cell_pixels];
    int traced;
    ray_packet *ahead;
    int columns;
};

// The centre's ray of pixel (i, j) of the cell traced into *s, its search
// begun ahead finished, as trace_pixel traces it: the block's last
// texture coordinates left as they were.  Returns the pixel's colour.
static uint32_t trace_found_pixel(cell_walk *w, int i, int j, sample *s)
{
    block_candidates *block = w->block;
    const float last_u = block->last_u, last_v = block->last_v;
    const int n = j * w->columns + i;
    ray_packet *packet = w->ahead;
    const int found = finish_packet_hit(packet, n);
    trace_found_hit(w->view, vec3{packet->dx[n], packet->dy[n], packet->dz[n]}, found,
                    &packet->hits[n], block, s);
    block->last_u = last_u;
    block->last_v = last_v;
    w->traced += 1;
    return sample_pixel(s);
}

// Writes pixel (column, row from the top) of the frame, and lists it.
static void put_pixel(pixel_frame *frame, edge_pixel_list *list, int column, int row,
                      uint32_t value)
{
    pixel_row(frame, row)[column] = value;
    if (list)
        list->where.push_back(static_cast<uint32_t>(column) | static_cast<uint32_t>(row) << 16);
}

// Pixel (i, j) of the cell, traced and written unless it was already.
static const pixel_probe *probe_pixel(cell_walk *w, int i, int j)
{
    pixel_probe *p = &w->probes[j * max_cell_pixels + i];
    if (p->traced) return p;
    sample s;
    const int column = w->column0 + i, row = w->row0 + j;
    const uint32_t shown = w->ahead ? trace_found_pixel(w, i, j, &s)
                                    : trace_pixel(w->view, w->frame, column, row,
                                                  w->view->edge_samples, w->block, &w->traced, &s);
    p->pixel = sample_pixel(&s);
    p->identity = s.identity;
    p->path_length = s.path_length;
    p->lit = 0;
    for (int level = 0; level < max_path_levels; level++) {
        p->objects[level] = level < s.path_length ? s.path[level].object : -1;
        for (int light = 0; light < shading_lights && level < s.path_length; light++) {
            if (s.path[level].light_occluder[light] < 0)
                p->lit |= 1u << (level * shading_lights + light);
        }
    }
    p->texels = s.texels;
    p->traced = 1;
    put_pixel(w->frame, w->list, column, row, shown);
    return p;
}

// Whether four traced pixels may stand for the pixels between them: they
// see the same things, untextured, in colours within max_corner_spread.
static int probes_agree(const pixel_probe *const p[4])
{
    for (int c = 0; c < 4; c++) {
        if (p[c]->texels) return 0;
        if (c == 0) continue;
        if (p[c]->identity != p[0]->identity || p[c]->path_length != p[0]->path_length ||
            p[c]->lit != p[0]->lit) {
            return 0;
        }
        for (int level = 0; level < max_path_levels; level++) {
            if (p[c]->objects[level] != p[0]->objects[level]) return 0;
        }
    }
    const int most = static_cast<int>(max_corner_spread * 255);
    for (int shift = 0; shift <= 16; shift += 8) {
        int low = 255, high = 0;
        for (int c = 0; c < 4; c++) {
            const int v = static_cast<int>(p[c]->pixel >> shift & 0xFF);
            low = v < low ? v : low;
            high = v > high ? v : high;
        }
        if (high - low > most) return 0;
    }
    return 1;
}

// Walks the pixels i0 .. i1 by j0 .. j1 of the cell (both ends included);
// a pixel blended between traced ones takes the colours of their centres,
// for it lies on one side of the edge.
static void walk_pixels(cell_walk *w, int i0, int j0, int i1, int j1)
{
    const pixel_probe *const p[4] = {probe_pixel(w, i0, j0), probe_pixel(w, i1, j0),
                                     probe_pixel(w, i0, j1), probe_pixel(w, i1, j1)};
    if (i1 - i0 <= 1 && j1 - j0 <= 1) return;
    if (probes_agree(p)) {
        for (int j = j0; j <= j1; j++) {
            const float fy =
                static_cast<float>(j - j0) / static_cast<float>(j1 - j0 > 0 ? j1 - j0 : 1);
            for (int i = i0; i <= i1; i++) {
                if (w->probes[j * max_cell_pixels + i].traced) continue;
                const float fx =
                    static_cast<float>(i - i0) / static_cast<float>(i1 - i0 > 0 ? i1 - i0 : 1);
                uint32_t out = 0xFF000000u;
                for (int shift = 0; shift <= 16; shift += 8) {
                    const float top = (1 - fx) * static_cast<float>(p[0]->pixel >> shift & 0xFF) +
                                      fx * static_cast<float>(p[1]->pixel >> shift & 0xFF);
                    const float bottom =
                        (1 - fx) * static_cast<float>(p[2]->pixel >> shift & 0xFF) +
                        fx * static_cast<float>(p[3]->pixel >> shift & 0xFF);
                    out |= static_cast<uint32_t>((1 - fy) * top + fy * bottom + 0.5f) << shift;
                }
                put_pixel(w->frame, w->list, w->column0 + i, w->row0 + j, out);
            }
        }
        return;
    }
    if (i1 - i0 >= j1 - j0) {
        const int im = (i0 + i1) / 2;
        walk_pixels(w, i0, j0, im, j1);
        walk_pixels(w, im, j0, i1, j1);
    } else {
        const int jm = (j0 + j1) / 2;
        walk_pixels(w, i0, j0, i1, jm);
        walk_pixels(w, i0, jm, i1, j1);
    }
}

static int walk_cell_pixels(const frame_view *view, pixel_frame *frame, int c0, int c1, int r0,
                            int r1, block_candidates *block, edge_pixel_list *list);

// Sets what the corners agree on in the cell's record (cell_shadows):
// the object all four primary rays hit, when their paths meet the same
// objects at every level, and each light's first occluder there where
// all four found the same.
static void know_corner_lights(cell_shadows *cell, const sample *const corner[4])
{
    const sample *first = corner[0];
    if (first->path_length < 1) return;
    for (int c = 1; c < 4; c++) {
        if (corner[c]->path_length != first->path_length) return;
        for (int level = 0; level < first->path_length; level++) {
            if (corner[c]->path[level].object != first->path[level].object) return;
        }
    }
    cell->known_object = first->path[0].object;
    for (int i = 0; i < shading_lights; i++) {
        cell->known_occluder[i] = first->path[0].light_occluder[i];
        for (int c = 1; c < 4; c++) {
            if (corner[c]->path[0].light_occluder[i] != first->path[0].light_occluder[i])
                cell->known_occluder[i] = unknown_occluder;
        }
    }
}

int trace_edge_cell(const frame_view *view, pixel_frame *frame, int x, int y,
                    const sample *const corner[4], block_candidates *block, edge_pixel_list *list)
{
    const int c0 = frame->first_column[x], c1 = frame->first_column[x + 1];
    const int r0 = frame->first_row[y], r1 = frame->first_row[y + 1];
    if (c0 >= c1 || r0 >= r1) return 0;
    // The rays of the cell's pixels: their centres lie in the cell, and
    // supersampled ones up to half a pixel past it.
    const double across = view->edge_samples > 1 ? 0.5 * frame->grid_w / frame->width : 0;
    const double down = view->edge_samples > 1 ? 0.5 * frame->grid_h / frame->height : 0;
    const vec3 edge[4] = {primary_ray_direction_at(view, x - across, y - down),
                          primary_ray_direction_at(view, x + 1 + across, y - down),
                          primary_ray_direction_at(view, x - across, y + 1 + down),
                          primary_ray_direction_at(view, x + 1 + across, y + 1 + down)};
    cell_shadows shadows;
    begin_cell_shadows(&shadows, view->eye, edge, view->index_shadows, &block->shadow_lists);
    // Supersampled pixels reach past the cell, where the corners say
    // nothing: each traces every light.
    if (view->edge_samples <= 1) know_corner_lights(&shadows, corner);
    cell_shadows *const outer = block->cell;
    block->cell = &shadows;
    const int traced = walk_cell_pixels(view, frame, c0, c1, r0, r1, block, list);
    block->cell = outer;
    return traced;
}

// Whether the cell is walked although its rays were searched as a packet:
// some of its candidates are left to test ray by ray (a mesh's walk down
// its hierarchy, say), or a mirror shows among the nearest hits found.
static int walk_despite_packet(const ray_packet *packet)
{
    if (packet->left_count > 0) return 1;
    for (int n = 0; n < packet->count; n++) {
        const int k = packet->best_object[n];
        if (k != no_packet_hit && object_pool[k].shade != plain_shade) return 1;
    }
    return 0;
}

// Every pixel of the cell traced from its packet, searched ahead: the hits
// that shade plainly lit four at a time, shadow rays and all
// (trace_packet_pixels).
static int trace_cell_packet(const frame_view *view, pixel_frame *frame, int c0, int c1, int r0,
                             ray_packet *packet, block_candidates *block, edge_pixel_list *list)
{
    const int columns = c1 - c0, count = packet->count;
    int i = 0, j = 0;  // the pixel of the next ray, in the cell
    for (int n = 0; n < count; n += 4) {
        lane_colours shown;
        trace_packet_pixels(view, packet, n, block, &shown);
        uint32_t summed[4];
        if (shown.summed) pack_pixels(shown.red, shown.green, shown.blue, summed);
        for (int lane = 0; lane < 4 && n + lane < count; lane++) {
            put_pixel(frame, list, c0 + i, r0 + j,
                      shown.summed >> lane & 1 ? summed[lane] : sample_pixel(&shown.s[lane]));
            if (++i == columns) {
                i = 0;
                j++;
            }
        }
    }
    return count;
}

// The pixels of the cell whose pixels are columns c0 .. c1 - 1 by rows
// r0 .. r1 - 1, traced as a packet, or walked, or (supersampled, or a
// cell too large to walk) every one traced.
//
// The primary rays of a cell's pixels leave the eye and meet the block's
// candidates together: their nearest hits among the spheres and planes
// are searched as one packet, the cell's columns to a row of it, unless
// there are too many or the block's list is not tested (rays searched
// through the spatial index gain nothing from it).  A pixel lit four at a
// time costs so little that every pixel of the cell is traced.  A pixel
// whose search must still test a candidate alone (a mesh), or a mirror's,
// traced ray by ray with its reflection, costs several times more: such a
// cell is walked, its searches finished one by one as the walk takes its
// pixels.
static int walk_cell_pixels(const frame_view *view, pixel_frame *frame, int c0, int c1, int r0,
                            int r1, block_candidates *block, edge_pixel_list *list)
{
    // Supersampled, every pixel of the cell is traced: a pixel whose centre
    // lies on one side may still reach over the edge.
    const int samples = view->edge_samples;
    if (samples > 1 || c1 - c0 > max_cell_pixels || r1 - r0 > max_cell_pixels) {
        int traced = 0;
        for (int r = r0; r < r1; r++) {
            for (int c = c0; c < c1; c++) {
                put_pixel(frame, list, c, r,
                          trace_pixel(view, frame, c, r, samples, block, &traced));
            }
        }
        return traced;
    }
    ray_packet packet;
    const int columns = c1 - c0;
    const int ahead = columns * (r1 - r0) <= max_packet_rays && tests_block_list(block);
    if (ahead) {
        begin_ray_packet(&packet, view->eye);
        add_view_rays(&packet, view, &frame->column_centre[c0], columns, &frame->row_centre[r0],
                      r1 - r0);
        find_packet_hits(&packet, block);
        if (!walk_despite_packet(&packet))
            return trace_cell_packet(view, frame, c0, c1, r0, &packet, block, list);
    }
    cell_walk w;
    w.ahead = ahead ? &packet : nullptr;
    w.columns = columns;
    w.view = view;
    w.frame = frame;
    w.list = list;
    w.block = block;
    w.column0 = c0;
    w.row0 = r0;
    w.traced = 0;
    for (int j = 0; j < r1 - r0; j++) {
        for (int i = 0; i < c1 - c0; i++) w.probes[j * max_cell_pixels + i].traced = 0;
    }
    walk_pixels(&w, 0, 0, c1 - c0 - 1, r1 - r0 - 1);
    return w.traced;
}
