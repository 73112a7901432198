// What the software GL costs to draw one frame's untextured quads, and
// what other ways of handing it the same quads cost.  Each scene is built
// straight into the tables and traced once by the real block walk (grid
// 256, block edge 8 unless --edge says otherwise); its untextured batch is
// then drawn again and again into an 800 x 600 headless surface made as
// the program makes its own (the same platform calls, colour bits and
// projection), each frame finished, swapped and cleared as the program's
// frame is.
//
// Ways of drawing, each timed over the same frames, its picture read back
// and compared with the first's:
//   - as before: client arrays, glDrawArrays(GL_QUADS), every quad;
//   - nothing drawn: the clear, glFinish and the swap alone;
//   - rasterizer discarded: the quads' vertices are fetched and
//     transformed, nothing is set up or filled;
//   - scissored to one pixel: also each triangle's set-up up to where it is
//     culled against the scissor box, nothing filled;
//   - indexed triangles with shared corners: one vertex per distinct corner
//     (position and colour), two triangles per quad in the order the GL
//     splits a quad (v0 v1 v2, v0 v2 v3), glDrawRangeElements;
//   - vertex buffer objects: the arrays copied into buffers each frame;
//   - one-colour quads joined in rows: the batch as the display now draws
//     it (merge_constant_rows).
//   - filled in software and handed over as the program does (a texture
//     upload and a blit, which the software GL takes as two copies), and
//     the hand-over alone in each way tried: the program's; glDrawPixels
//     (the rows turned over by the pixel zoom); one texture upload and a
//     quad; the blit from a texture stored red first (sized RGBA8, so the
//     upload converts), through a pixel buffer, or with the rows not
//     turned over by the blit (so the GL turns them, shading each pixel,
//     and the picture stands on its head); and the texture upload alone.
//
// The time is processor time of the calling thread per frame (the mean
// over the frames of one measurement, the least of the rounds): run with
// LP_NUM_THREADS=0, so the software GL fills on this thread, and pinned
// (taskset -c 0) as the whole-frame benchmarks are.
//
//   gl_bench [--depth BITS] [--edge N] [--only WORDS] [frames per measurement,
//            default 100] [rounds, default 5]
//
// --depth asks for a depth buffer of that many bits (16, the program's, by
// default); --edge sets the block edge of the walk; --only times the ways
// whose name holds WORDS and no other (for perf).

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "bench/clocks.h"
#include "app/heap_policy.h"
#include "display/constant_rows.h"
#include "display/filled_picture.h"
#include "platform/window_system.h"
#include "tests/support/trace_scenes.h"

namespace {

const int picture_width = 800, picture_height = 600;
int block_edge = 8;

// One frame's untextured quads as the block walk left them (4 vertices a
// quad: 3 floats of position, 3 of colour each), and the same quads with
// one vertex per distinct corner and 6 indices a quad.
struct frame_quads {
    std::vector<float> positions, colors;
    std::vector<float> shared_positions, shared_colors;
    std::vector<GLuint> triangle_indices;
    std::vector<float> merged_positions, merged_colors;
    int vertices;
    int merged_vertices;
};

struct gl_objects {
    GLuint position_buffer, color_buffer;
};

// Processor time of the calling thread, in milliseconds.
// The peer benchmark's spheres scene (bench/peer/scenes/spheres.tcl): nine
// spheres on a floor under four lights, each casting hard shadows.
void spheres_scene(frame_view *view)
{
    aim_view(view, vec3{0, -4, -12}, vec3{0, -1, 0});
    view->fog_color = vec3{0.55f, 0.65f, 0.85f};
    view->fog_start = 1000;
    view->fog_scale = 0.01f;
    material *floor_mat = scene_material("floor", vec3{0.85f, 0.82f, 0.75f}, 1);
    material *colours[3] = {scene_material("red", vec3{1, 0.25f, 0.2f}, 1),
                            scene_material("green", vec3{0.3f, 0.9f, 0.35f}, 1),
                            scene_material("blue", vec3{0.3f, 0.45f, 1}, 1)};
    add_plane(vec3{0, -1, 0}, 0, floor_mat);
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            add_sphere(vec3{2.6f * (i - 1), -0.8f, 2.6f * (j - 1)}, 0.8f, colours[(i + j) % 3]);
        }
    }
    set_light(0, vec3{5, -7, -3}, vec3{50, 45, 40});
    set_light(1, vec3{-6, -8, -5}, vec3{45, 45, 55});
    set_light(2, vec3{0, -10, 8}, vec3{60, 60, 60});
    set_light(3, vec3{-3, -5, -9}, vec3{20, 20, 20});
}

// The quads as the display draws them now: one-colour quads joined into
// rows, one-colour black ones left out.
// The display merges a batch at a time, so quads beyond a batch's
// capacity are merged as the next batch.
void merge_rows(frame_quads *q)
{
    q->merged_positions.clear();
    q->merged_colors.clear();
    for (int first = 0; first < q->vertices; first += batch_vertices) {
        const int n = q->vertices - first < batch_vertices ? q->vertices - first : batch_vertices;
        std::vector<float> positions(q->positions.begin() + 3 * first,
                                     q->positions.begin() + 3 * (first + n));
        std::vector<float> colors(q->colors.begin() + 3 * first,
                                  q->colors.begin() + 3 * (first + n));
        vertex_batch vb = {colors.data(), nullptr, positions.data(), n};
        const int kept = merge_constant_rows(&vb, n, grid_width, grid_height);
        q->merged_positions.insert(q->merged_positions.end(), positions.begin(),
                                   positions.begin() + 3 * kept);
        q->merged_colors.insert(q->merged_colors.end(), colors.begin(), colors.begin() + 3 * kept);
    }
    q->merged_vertices = static_cast<int>(q->merged_positions.size() / 3);
}

// The untextured quads of batches that filled up during the walk (the
// 1000 spheres make more than one batch holds).
std::vector<float> early_positions, early_colors;

void keep_full_batch(int slot)
{
    if (slot != untextured_slot) return;
    const int n = test_batches.count[slot];
    early_positions.insert(early_positions.end(), test_batches.untextured.vertices,
                           test_batches.untextured.vertices + 3 * n);
    early_colors.insert(early_colors.end(), test_batches.untextured.colors,
                        test_batches.untextured.colors + 3 * n);
}

// Traces the scene once and takes its untextured quads, then finds each
// quad's corners among the distinct vertices.
frame_quads trace_quads(void (*build)(frame_view *))
{
    reset_trace_scene();
    frame_view view = start_view();
    build(&view);
    view.block_edge = block_edge;
    finish_frame_view(&view);
    early_positions.clear();
    early_colors.clear();
    flush_batch = keep_full_batch;
    trace_frame_blocks(&view, &batches_output);
    flush_batch = nullptr;
    frame_quads q;
    q.positions = early_positions;
    q.colors = early_colors;
    const int left = test_batches.count[untextured_slot];
    q.positions.insert(q.positions.end(), test_batches.untextured.vertices,
                       test_batches.untextured.vertices + 3 * left);
    q.colors.insert(q.colors.end(), test_batches.untextured.colors,
                    test_batches.untextured.colors + 3 * left);
    q.vertices = static_cast<int>(q.positions.size() / 3);
    std::map<std::tuple<float, float, float, float, float>, GLuint> corner_index;
    std::vector<GLuint> index_of(q.vertices);
    for (int v = 0; v < q.vertices; v++) {
        const float *p = &q.positions[3 * v], *c = &q.colors[3 * v];
        auto key = std::make_tuple(p[0], p[1], c[0], c[1], c[2]);
        auto found = corner_index.find(key);
        if (found == corner_index.end()) {
            GLuint index = static_cast<GLuint>(q.shared_positions.size() / 3);
            found = corner_index.emplace(key, index).first;
            q.shared_positions.insert(q.shared_positions.end(), p, p + 3);
            q.shared_colors.insert(q.shared_colors.end(), c, c + 3);
        }
        index_of[v] = found->second;
    }
    for (int v = 0; v < q.vertices; v += 4) {
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int k : order) q.triangle_indices.push_back(index_of[v + k]);
    }
    merge_rows(&q);
    return q;
}

void arrays_as_program(const frame_quads &q)
{
    glVertexPointer(3, GL_FLOAT, 0, q.positions.data());
    glColorPointer(3, GL_FLOAT, 0, q.colors.data());
    glDrawArrays(GL_QUADS, 0, q.vertices);
}

void draw_merged(const frame_quads &q, const gl_objects &)
{
    glVertexPointer(3, GL_FLOAT, 0, q.merged_positions.data());
    glColorPointer(3, GL_FLOAT, 0, q.merged_colors.data());
    glDrawArrays(GL_QUADS, 0, q.merged_vertices);
}

void draw_nothing(const frame_quads &, const gl_objects &) {}

void draw_discarded(const frame_quads &q, const gl_objects &)
{
    glEnable(GL_RASTERIZER_DISCARD);
    arrays_as_program(q);
    glDisable(GL_RASTERIZER_DISCARD);
}

void draw_scissored(const frame_quads &q, const gl_objects &)
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    arrays_as_program(q);
    glDisable(GL_SCISSOR_TEST);
}

void draw_as_program(const frame_quads &q, const gl_objects &) { arrays_as_program(q); }

void draw_shared_corners(const frame_quads &q, const gl_objects &)
{
    glVertexPointer(3, GL_FLOAT, 0, q.shared_positions.data());
    glColorPointer(3, GL_FLOAT, 0, q.shared_colors.data());
    GLuint last = static_cast<GLuint>(q.shared_positions.size() / 3) - 1;
    glDrawRangeElements(GL_TRIANGLES, 0, last, static_cast<GLsizei>(q.triangle_indices.size()),
                        GL_UNSIGNED_INT, q.triangle_indices.data());
}

void draw_from_buffers(const frame_quads &q, const gl_objects &objects)
{
    GLsizeiptr bytes = static_cast<GLsizeiptr>(q.positions.size() * sizeof(float));
    glBindBuffer(GL_ARRAY_BUFFER, objects.position_buffer);
    glBufferData(GL_ARRAY_BUFFER, bytes, q.positions.data(), GL_STREAM_DRAW);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, objects.color_buffer);
    glBufferData(GL_ARRAY_BUFFER, bytes, q.colors.data(), GL_STREAM_DRAW);
    glColorPointer(3, GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDrawArrays(GL_QUADS, 0, q.vertices);
}

// The quads filled into a window-sized picture in software, as the walk
// threads fill a frame (here all on this thread, from the batch: each
// quad's corners become samples of its colours), then shown.
pixel_frame filled;

void fill_from_batch(const frame_quads &q)
{
    prepare_pixel_frame(&filled, picture_width, picture_height, 256, 256);
    sample corner[4];  // top-left, bottom-left, bottom-right, top-right: the batch's order
    for (sample &c : corner) c = sample{};
    for (int v = 0; v < q.vertices; v += 4) {
        for (int k = 0; k < 4; k++) {
            const float *c = &q.colors[3 * (v + k)];
            corner[k].color = vec3{c[0], c[1], c[2]};
        }
        const float *p = &q.positions[3 * v];
        const int x = static_cast<int>(p[0]), y = static_cast<int>(p[1]);
        const int size = static_cast<int>(q.positions[3 * (v + 2)]) - x;
        fill_leaf_block(&filled, &corner[0], &corner[3], &corner[1], &corner[2], x, y, size);
    }
}

// The program's way: filled, then handed over.
void draw_filled(const frame_quads &q, const gl_objects &)
{
    fill_from_batch(q);
    glEnable(GL_BLEND);
    show_filled_picture(&filled);
    glDisable(GL_BLEND);
}

// The hand-over alone, of the picture filled before the timed frames.
void handover_only(const frame_quads &, const gl_objects &)
{
    glEnable(GL_BLEND);
    show_filled_picture(&filled);
    glDisable(GL_BLEND);
}

// The same through glDrawPixels, the program's way before.
void draw_pixels_only(const frame_quads &, const gl_objects &)
{
    glEnable(GL_BLEND);
    draw_filled_picture(&filled);
    glDisable(GL_BLEND);
}

// One texture upload and one quad over the view, nearest texels.
GLuint quad_texture;

void texture_quad_only(const frame_quads &, const gl_objects &)
{
    if (!quad_texture) {
        glGenTextures(1, &quad_texture);
        glBindTexture(GL_TEXTURE_2D, quad_texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture_width, picture_height, 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, nullptr);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, quad_texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, filled.width, filled.height, GL_BGRA, GL_UNSIGNED_BYTE,
                    filled.pixels.data());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // The texture's first row is the picture's top one.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(0, 1);
    glVertex2f(0, 256);
    glTexCoord2f(1, 1);
    glVertex2f(256, 256);
    glTexCoord2f(1, 0);
    glVertex2f(256, 0);
    glEnd();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
}

// The picture blitted from a framebuffer object whose texture has the
// given internal format, uploaded as BGRA bytes of the given type, either
// straight from the picture or through a pixel buffer object: which of
// these the software GL copies without converting or shading.
struct blit_target {
    GLenum internal_format, type;
    int through_buffer;
    int upright;  // the rows turned over by the blit, as the program does
    GLuint fbo, texture, buffer;
};

void blit_as(blit_target *t)
{
    const size_t bytes = filled.pixels.size() * sizeof filled.pixels[0];
    if (!t->fbo) {
        glGenTextures(1, &t->texture);
        glBindTexture(GL_TEXTURE_2D, t->texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, t->internal_format, picture_width, picture_height, 0,
                     GL_BGRA, t->type, nullptr);
        glGenFramebuffers(1, &t->fbo);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, t->fbo);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->texture,
                               0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        if (t->through_buffer) {
            glGenBuffers(1, &t->buffer);
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, t->buffer);
            glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr,
                         GL_STREAM_DRAW);
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        }
    }
    glBindTexture(GL_TEXTURE_2D, t->texture);
    const void *source = filled.pixels.data();
    if (t->through_buffer) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, t->buffer);
        glBufferSubData(GL_PIXEL_UNPACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes), source);
        source = nullptr;
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, filled.width, filled.height, GL_BGRA, t->type, source);
    if (t->through_buffer) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t->fbo);
    const int from = t->upright ? picture_height : 0, to = picture_height - from;
    glBlitFramebuffer(0, from, picture_width, to, 0, 0, picture_width, picture_height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

blit_target blit_sized = {GL_RGBA8, GL_UNSIGNED_BYTE, 0, 1, 0, 0, 0};
blit_target blit_buffer = {GL_RGBA, GL_UNSIGNED_BYTE, 1, 1, 0, 0, 0};
blit_target blit_turned = {GL_RGBA, GL_UNSIGNED_BYTE, 0, 0, 0, 0, 0};

void blit_sized_only(const frame_quads &, const gl_objects &) { blit_as(&blit_sized); }
void blit_buffer_only(const frame_quads &, const gl_objects &) { blit_as(&blit_buffer); }
void blit_turned_only(const frame_quads &, const gl_objects &) { blit_as(&blit_turned); }

// The upload alone, into a texture as the program's (unsized RGBA).
void upload_only(const frame_quads &, const gl_objects &)
{
    static GLuint texture;
    if (!texture) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture_width, picture_height, 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, filled.width, filled.height, GL_BGRA, GL_UNSIGNED_BYTE,
                    filled.pixels.data());
}

intptr_t ignore_messages(platform_window *, const message *) { return 0; }

// The program's headless surface and GL state for the untextured batch:
// grid 256 projected onto 800 x 600, smooth colours, no depth test, no
// dithering, no blending, vertex and colour arrays on.  Returns the window.
platform_window *open_surface(int depth_bits)
{
    static const char bench_class[] = "gl_bench";
    if (!init_window_system(1, bench_class)) return nullptr;
    register_window_class(bench_class, ignore_messages);
    // Before the window: the headless surface takes its format then.
    set_pixel_format(nullptr, 24, depth_bits);
    platform_window *window = create_window(bench_class, 0, 0, 0, picture_width, picture_height);
    if (!window) return nullptr;
    void *context = create_gl_context(window);
    if (!context || !make_current(window, context)) return nullptr;
    glViewport(0, 0, picture_width, picture_height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 256, 256, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_DITHER);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glShadeModel(GL_SMOOTH);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    return window;
}

std::vector<unsigned char> read_picture()
{
    std::vector<unsigned char> rgb(size_t(picture_width) * picture_height * 3);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, picture_width, picture_height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// Mean processor milliseconds of `frames` frames drawn one way, after 10
// frames of warm-up; each frame is finished and swapped, then cleared and
// drawn, as the program's frame is.
double time_frames(platform_window *window, void (*draw)(const frame_quads &, const gl_objects &),
                   const frame_quads &q, const gl_objects &objects, int frames)
{
    double start = 0;
    for (int f = -10; f < frames; f++) {
        if (f == 0) start = thread_ms();
        glFinish();
        swap_buffers(window);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        draw(q, objects);
    }
    glFinish();
    return (thread_ms() - start) / frames;
}

// How far another way's picture is from the first's: the share of pixels
// whose channels all lie within 2 levels of it.
const char *within_two(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b)
{
    static char text[16][64];
    static int next = 0;
    size_t pixels = a.size() / 3, near = 0;
    for (size_t p = 0; p < pixels; p++) {
        int worst = 0;
        for (int k = 0; k < 3; k++) {
            int d = std::abs(int(a[3 * p + k]) - int(b[3 * p + k]));
            if (d > worst) worst = d;
        }
        if (worst <= 2) near++;
    }
    char *t = text[next++ % 16];
    std::snprintf(t, 64, "%.4f %% of pixels within 2 levels", 100.0 * near / pixels);
    return t;
}

int count_arg(const char *text, const char *what)
{
    char *end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (*end || n < 0 || n > 100000) {
        std::fprintf(stderr, "gl_bench: %s must be a whole number, not \"%s\"\n", what, text);
        std::exit(2);
    }
    return static_cast<int>(n);
}

}  // namespace

int main(int argc, char **argv)
{
    keep_memory_between_frames();
    int depth_bits = 16, frames = 100, rounds = 5, counts = 0;
    const char *only = nullptr;
    for (int a = 1; a < argc; a++) {
        if (!std::strcmp(argv[a], "--depth") && a + 1 < argc) {
            depth_bits = count_arg(argv[++a], "--depth");
        } else if (!std::strcmp(argv[a], "--edge") && a + 1 < argc) {
            block_edge = count_arg(argv[++a], "--edge");
        } else if (!std::strcmp(argv[a], "--only") && a + 1 < argc) {
            only = argv[++a];
        } else if (counts == 0) {
            frames = count_arg(argv[a], "frames"), counts++;
        } else if (counts == 1) {
            rounds = count_arg(argv[a], "rounds"), counts++;
        } else {
            std::fprintf(
                stderr,
                "usage: gl_bench [--depth BITS] [--edge N] [--only WORDS] [frames] [rounds]\n");
            return 2;
        }
    }
    if (frames < 1 || rounds < 1 || block_edge < 1) {
        std::fprintf(stderr, "gl_bench: frames, rounds and the edge must be at least 1\n");
        return 2;
    }
    const struct {
        const char *name;
        void (*build)(frame_view *);
    } scenes[] = {
        {"one plane filling the view", wall_filling_the_view},
        {"nine spheres on a floor, four lights", spheres_scene},
        {"1000 indexed spheres, one light", indexed_sphere_lattice},
    };
    const struct {
        const char *name;
        void (*draw)(const frame_quads &, const gl_objects &);
    } ways[] = {
        {"as before: arrays, GL_QUADS", draw_as_program},
        {"nothing drawn: clear, finish, swap", draw_nothing},
        {"rasterizer discarded: vertices only", draw_discarded},
        {"scissored to a pixel: + set-up, culled", draw_scissored},
        {"indexed triangles, shared corners", draw_shared_corners},
        {"vertex buffer objects, GL_QUADS", draw_from_buffers},
        {"one-colour quads joined in rows (now)", draw_merged},
        {"filled in software, handed over (now)", draw_filled},
        {"  the hand-over alone: upload, blit (now)", handover_only},
        {"  glDrawPixels alone (before)", draw_pixels_only},
        {"  one texture and a quad alone", texture_quad_only},
        {"  blit, sized RGBA8 texture (converted)", blit_sized_only},
        {"  blit, through a pixel buffer", blit_buffer_only},
        {"  blit, rows not turned (shaded)", blit_turned_only},
        {"  the texture upload alone", upload_only},
    };
    const int way_count = sizeof ways / sizeof ways[0];

    // The scenes are traced before the surface exists, as the tables need
    // no GL; the display's drawing hooks stay unset, so nothing is drawn
    // during the walk.
    std::vector<frame_quads> traced;
    for (const auto &scene : scenes) traced.push_back(trace_quads(scene.build));

    platform_window *window = open_surface(depth_bits);
    if (!window) {
        std::fprintf(stderr, "gl_bench: no headless GL surface\n");
        return 1;
    }
    GLint depth_got = 0, alpha_got = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth_got);
    glGetIntegerv(GL_ALPHA_BITS, &alpha_got);
    gl_objects objects;
    glGenBuffers(1, &objects.position_buffer);
    glGenBuffers(1, &objects.color_buffer);

    std::printf(
        "800 x 600 from grid 256, block edge %d; depth buffer %d bits, alpha %d bits; processor "
        "ms per frame, least of %d rounds of %d frames\n",
        block_edge, depth_got, alpha_got, rounds, frames);
    for (size_t s = 0; s < traced.size(); s++) {
        const frame_quads &q = traced[s];
        std::printf("\n%s: %d quads, %zu distinct corners, %d quads once joined in rows\n",
                    scenes[s].name, q.vertices / 4, q.shared_positions.size() / 3,
                    q.merged_vertices / 4);
        std::vector<double> least(way_count, 0);
        std::vector<const char *> picture(way_count, "");
        std::vector<unsigned char> reference;
        fill_from_batch(q);
        for (int r = 0; r < rounds; r++) {
            for (int w = 0; w < way_count; w++) {
                if (only && w > 0 && !std::strstr(ways[w].name, only)) continue;
                double ms = time_frames(window, ways[w].draw, q, objects, frames);
                if (r == 0 || ms < least[w]) least[w] = ms;
                if (r > 0) continue;
                std::vector<unsigned char> rgb = read_picture();
                if (w == 0) {
                    reference = rgb;
                } else {
                    picture[w] = rgb == reference ? "same picture" : within_two(rgb, reference);
                }
            }
        }
        for (int w = 0; w < way_count; w++) {
            if (only && w > 0 && !std::strstr(ways[w].name, only)) continue;
            std::printf("  %-42s %8.3f  %s\n", ways[w].name, least[w], picture[w]);
        }
    }
    return 0;
}
