// Joining one-colour quads into rows before a batch is drawn.

#include "display/constant_rows.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "recon/block_walk.h"

// For each grid point, 1 + the index of the one-colour quad whose top-left
// corner lies there, or 0.  Filled and emptied again by each call, so it
// is all 0 between calls.  Quad indices fit: a batch holds at most
// batch_vertices / 4 quads.
static uint16_t quad_at[max_grid_edge][max_grid_edge];
static_assert(batch_vertices / 4 < 65536, "quad indices fit in quad_at");
// What each quad of the batch is to the walk over the quads; all
// keep_as_is between calls.
enum quad_state : uint8_t { keep_as_is, row_part, taken };
static quad_state state[batch_vertices / 4];

// A quad's corners as the block walk writes them, read back.
struct quad_place {
    int x0, y0, x1, y1;  // grid units: left, top, right, bottom
};

// The quad starting at vertex 4 * q as whole grid units, when it is laid
// out as the block walk writes it (top-left, bottom-left, bottom-right,
// top-right, axis-aligned, its top-left inside the largest grid).
static bool read_place(const vertex_batch *vb, int q, quad_place *place)
{
    const float *v = vb->vertices + 12 * q;
    const float x0 = v[0], y0 = v[1], x1 = v[6], y1 = v[7];
    if (v[3] != x0 || v[4] != y1 || v[9] != x1 || v[10] != y0) return false;
    if (!(x0 >= 0 && y0 >= 0 && x0 < max_grid_edge && y0 < max_grid_edge && x1 > x0 && y1 > y0)) {
        return false;
    }
    place->x0 = static_cast<int>(x0);
    place->y0 = static_cast<int>(y0);
    place->x1 = static_cast<int>(x1);
    place->y1 = static_cast<int>(y1);
    return place->x0 == x0 && place->y0 == y0 && place->x1 == x1 && place->y1 == y1;
}

// Whether the four corners of quad q have exactly the same colour.
static bool one_colour(const vertex_batch *vb, int q)
{
    const float *c = vb->colors + 12 * q;
    for (int k = 3; k < 12; k += 3) {
        if (c[k] != c[0] || c[k + 1] != c[1] || c[k + 2] != c[2]) return false;
    }
    return true;
}

// Whether the projection maps grid coordinates 0..edge onto the view
// exactly: 2 / edge and the coordinates scaled by it are exact in floating
// point for a power of two (up to the largest grid).
static bool exactly_projected(int edge)
{
    return edge > 0 && edge <= max_grid_edge && (edge & (edge - 1)) == 0;
}

// Whether every corner of quad q lies inside the grid, edges included.
static bool inside_grid(const vertex_batch *vb, int q, int grid_w, int grid_h)
{
    const float *v = vb->vertices + 12 * q;
    for (int k = 0; k < 12; k += 3) {
        if (!(v[k] >= 0 && v[k] <= grid_w && v[k + 1] >= 0 && v[k + 1] <= grid_h)) return false;
    }
    return true;
}

static bool same_colour(const vertex_batch *vb, int a, int b)
{
    const float *ca = vb->colors + 12 * a, *cb = vb->colors + 12 * b;
    return ca[0] == cb[0] && ca[1] == cb[1] && ca[2] == cb[2];
}

// Writes quad `to` as the given place with quad `from`'s (single) colour.
static void write_row(vertex_batch *vb, int to, int from, const quad_place &row)
{
    float colour[3];
    std::memcpy(colour, vb->colors + 12 * from, sizeof colour);
    const float x[4] = {float(row.x0), float(row.x0), float(row.x1), float(row.x1)};
    const float y[4] = {float(row.y0), float(row.y1), float(row.y1), float(row.y0)};
    for (int k = 0; k < 4; k++) {
        float *v = vb->vertices + 12 * to + 3 * k;
        v[0] = x[k];
        v[1] = y[k];
        v[2] = 0;
        std::memcpy(vb->colors + 12 * to + 3 * k, colour, sizeof colour);
    }
}

// Copies quad `from` to the earlier place `to`.
static void copy_quad(vertex_batch *vb, int to, int from)
{
    float *v = vb->vertices, *c = vb->colors;
    for (int k = 0; k < 12; k++) v[12 * to + k] = v[12 * from + k];
    for (int k = 0; k < 12; k++) c[12 * to + k] = c[12 * from + k];
}

// Three passes over the quads.  The first marks every one-colour quad as a
// row part and enters it in quad_at by its top-left corner.  The second
// walks the quads in order; a row part not yet taken starts a row, which
// takes the quad entered at its right edge while that one has its colour
// and height, and is written in the place of its first quad.  Quads taken
// and quads that start a row leave quad_at, so the entries left always
// belong to quads the walk has not reached: a row only ever takes quads
// after the one it starts with.  Taken quads and black rows leave holes,
// which the third pass fills with the last quads of the batch, so only as
// many quads move as were joined or left out.  The passes put back all
// they change in quad_at and state.
int merge_constant_rows(vertex_batch *vb, int vertices, int grid_w, int grid_h)
{
    const int quads = vertices < batch_vertices ? vertices / 4 : batch_vertices / 4;
    if (!exactly_projected(grid_w) || !exactly_projected(grid_h)) return vertices;
    quad_place place;
    int row_parts = 0;
    for (int q = 0; q < quads; q++) {
        if (!inside_grid(vb, q, grid_w, grid_h)) {
            for (int p = 0; p < q; p++) {
                if (state[p] == row_part && read_place(vb, p, &place)) {
                    quad_at[place.y0][place.x0] = 0;
                }
                state[p] = keep_as_is;
            }
            return vertices;
        }
        if (one_colour(vb, q) && read_place(vb, q, &place)) {
            state[q] = row_part;
            quad_at[place.y0][place.x0] = static_cast<uint16_t>(q + 1);
            row_parts++;
        }
    }
    if (row_parts == 0) return vertices;

    for (int q = 0; q < quads; q++) {
        if (state[q] != row_part) continue;
        read_place(vb, q, &place);
        if (quad_at[place.y0][place.x0] == q + 1) quad_at[place.y0][place.x0] = 0;
        quad_place row = place;
        while (row.x1 < max_grid_edge) {
            int next = quad_at[row.y0][row.x1] - 1;
            quad_place next_place;
            if (next < 0 || !read_place(vb, next, &next_place) || next_place.y1 != row.y1 ||
                !same_colour(vb, next, q)) {
                break;
            }
            quad_at[row.y0][row.x1] = 0;
            state[next] = taken;
            row.x1 = next_place.x1;
        }
        const float *c = vb->colors + 12 * q;
        if (c[0] == 0 && c[1] == 0 && c[2] == 0) {
            state[q] = taken;  // changes no pixel
        } else {
            state[q] = keep_as_is;
            write_row(vb, q, q, row);
        }
    }

    int end = quads;  // quads [0, end) are drawn
    for (int q = 0; q < end; q++) {
        if (state[q] != taken) continue;
        state[q] = keep_as_is;
        while (end - 1 > q && state[end - 1] == taken) state[--end] = keep_as_is;
        end--;  // the last quad fills the hole, or the hole was the last quad
        if (end > q) copy_quad(vb, q, end);
    }
    return 4 * end;
}

// Exchanges quads a and b, texture coordinates included.
static void swap_quads(vertex_batch *vb, int a, int b)
{
    for (int k = 0; k < 12; k++) {
        std::swap(vb->vertices[12 * a + k], vb->vertices[12 * b + k]);
        std::swap(vb->colors[12 * a + k], vb->colors[12 * b + k]);
    }
    if (vb->texcoords) {
        for (int k = 0; k < 8; k++) std::swap(vb->texcoords[8 * a + k], vb->texcoords[8 * b + k]);
    }
}

int quads_inside_first(vertex_batch *vb, int vertices, int grid_w, int grid_h)
{
    int end = vertices / 4;  // quads [end, ...) reach past the grid
    for (int q = 0; q < end;) {
        if (inside_grid(vb, q, grid_w, grid_h)) {
            q++;
        } else {
            swap_quads(vb, q, --end);
        }
    }
    return 4 * end;
}
