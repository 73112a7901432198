// The block walk on several threads: a pool started once, stripes of block
// columns taken in turn, the kept leaf blocks drawn on the calling thread.

#include "recon/walk_threads.h"

#include <sched.h>
#include <time.h>

#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "recon/batches.h"
#include "recon/every_pixel.h"
#include "recon/pixel_edges.h"
#include "recon/pixel_fill.h"
#include "trace/check.h"

// What the quad of a kept leaf block needs from a corner's sample.
struct kept_corner {
    vec3 fog, color;
    float u, v;
    const uint8_t *texels;
    int32_t texture_id;
};

struct kept_leaf {
    int x, y, size;
    kept_corner corner[4];  // s00, s10, s01, s11
};

struct kept_outline {
    int x, y, size, reason;
};

// A stripe's leaf blocks in the order its walk made them: the untextured
// ones already as the untextured batch holds them, the others as what
// their quads need, and with the block view on the outline of each.  The
// storage keeps its capacity from frame to frame, so a frame allocates
// only while a stripe makes more leaves than it ever did before.
struct kept_leaves {
    std::vector<float> untextured_colors, untextured_vertices;  // 12 floats a quad
    int untextured = 0;                                         // quads held
    // Untextured quads (fog layers included) the stripe filled into the
    // picture itself instead of keeping them.
    int filled_untextured = 0;
    std::vector<kept_leaf> leaves;
    std::vector<kept_outline> outlines;
    edge_pixel_list edges;  // pixels of edge cells, for the GL to draw
};

// Records that threads write side by side take cache lines of their own,
// so one thread's writes do not take the line from under another.
constexpr int cache_line = 64;

// One stripe of a frame: its columns, what its walk made, and whether the
// walk is done (set by the walking thread once the rest is written).
struct alignas(cache_line) stripe_job {
    int x0, x1;
    kept_leaves kept;
    int traced_points;
    int leaf_blocks;
    double busy_ms;  // processor time of its walk
    std::atomic<int> done;
};

// The tables one thread walks with.  The calling thread's are the frame
// walk's own (sample_table, sample_cache, walk_candidates).
struct alignas(cache_line) walk_tables {
    std::unique_ptr<sample[]> own_samples;
    std::unique_ptr<uint32_t[]> own_cache;
    std::unique_ptr<block_candidates> own_candidates;
    int own_sample_count = 0;
    block_walker walker{};
    block_candidates *candidates = nullptr;
    // The frame whose shadow lists the candidates hold: a thread keeps
    // them from one stripe to the next of a frame (they follow from the
    // scene alone, which no walk changes) and forgets them at the first
    // stripe of a frame after.
    long lists_frame = -1;
    // Processor time this thread spent walking the current frame's
    // stripes, in milliseconds.
    double busy_ms = 0;
};

// The pool.  A frame is handed out by raising frame_number; threads then
// take stripes by next_stripe until none is left, and count themselves out
// of busy.  The frame ends only when no thread is busy, so nothing of one
// frame's walk runs into the next.
struct walk_pool {
    int thread_count = 1;
    std::vector<std::thread> threads;
    std::vector<std::unique_ptr<walk_tables>> tables;  // [0]: the calling thread
    stripe_job stripes[walk_stripes];
    int stripe_count = 0;
    std::atomic<int> next_stripe{walk_stripes};
    std::mutex lock;
    std::condition_variable frame_ready;
    std::condition_variable stripe_done;
    long frame_number = 0;
    int busy = 0;
    int stopping = 0;
    // Set while a frame is traced pixel by pixel: the stripes are then
    // pixel columns of this frame, traced with pixel_samples a pixel.
    pixel_frame *pixel_job = nullptr;
    int pixel_samples = 1;
    // The view of the frame handed out, and where its walk's leaves go
    // (null while a frame is traced pixel by pixel).
    const frame_view *view = nullptr;
    const frame_output *output = nullptr;
};

static walk_pool pool;

// Processor time of the calling thread, in milliseconds: what a thread
// spent walking, whether or not others ran on its core meanwhile.
static double thread_busy_clock_ms()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return 1e3 * static_cast<double>(now.tv_sec) + 1e-6 * static_cast<double>(now.tv_nsec);
}

static void empty_kept_leaves(kept_leaves *keep)
{
    keep->untextured = 0;
    keep->filled_untextured = 0;
    keep->leaves.clear();
    keep->outlines.clear();
    keep->edges.where.clear();
}

edge_pixel_list *kept_edge_pixels(kept_leaves *keep) { return &keep->edges; }

void keep_leaf_block(const frame_output *output, kept_leaves *keep, const sample *s00,
                     const sample *s10, const sample *s01, const sample *s11, int x, int y,
                     int size, int reason, int covered)
{
    if (record_leaf_block) keep->outlines.push_back(kept_outline{x, y, size, reason});
    if (output->fill) {
        keep->filled_untextured +=
            covered ? leaf_block_quads(s00, s10, s01, s11)
                    : fill_leaf_block(output->fill, s00, s10, s01, s11, x, y, size);
        return;
    }
    if (!s00->texels && !s10->texels && !s01->texels && !s11->texels) {
        size_t used = 12 * static_cast<size_t>(keep->untextured);
        if (keep->untextured_colors.size() < used + 12) {
            keep->untextured_colors.resize(2 * used + 12 * 64);
            keep->untextured_vertices.resize(2 * used + 12 * 64);
        }
        write_untextured_quad(&keep->untextured_colors[used], &keep->untextured_vertices[used], s00,
                              s10, s01, s11, x, y, size);
        keep->untextured++;
        return;
    }
    kept_leaf leaf;
    leaf.x = x;
    leaf.y = y;
    leaf.size = size;
    const sample *corner[4] = {s00, s10, s01, s11};
    for (int c = 0; c < 4; c++) {
        const sample *s = corner[c];
        leaf.corner[c] = kept_corner{s->fog, s->color, s->u, s->v, s->texels, s->texture_id};
    }
    keep->leaves.push_back(leaf);
}

// Draws a stripe's kept leaf blocks as the one-thread walk would have drawn
// them: the untextured quads into their batch in the order they were made,
// the others through samples rebuilt from what was kept.  Each batch gets
// its quads in the one-thread order; only when a batch is drawn in
// between changes, and untextured quads cover pixels nothing else does.
static void draw_kept_leaves(const frame_output *output, const kept_leaves *keep)
{
    if (record_leaf_block) {
        for (const kept_outline &o : keep->outlines) record_leaf_block(o.x, o.y, o.size, o.reason);
    }
    quad_batches *batches = output->batches;
    batches->untextured_quads += keep->filled_untextured;
    if (output->edge_pixels) {
        std::vector<uint32_t> &where = output->edge_pixels->where;
        where.insert(where.end(), keep->edges.where.begin(), keep->edges.where.end());
    }
    if (keep->untextured > 0) {
        append_untextured_quads(batches, keep->untextured_colors.data(),
                                keep->untextured_vertices.data(), keep->untextured);
    }
    for (const kept_leaf &leaf : keep->leaves) {
        sample s[4];
        for (int c = 0; c < 4; c++) {
            const kept_corner &k = leaf.corner[c];
            s[c].fog = k.fog;
            s[c].color = k.color;
            s[c].u = k.u;
            s[c].v = k.v;
            s[c].texels = k.texels;
            s[c].texture_id = k.texture_id;
        }
        draw_leaf_block(output, &s[0], &s[1], &s[2], &s[3], leaf.x, leaf.y, leaf.size, 0);
    }
}

// Takes the next stripe of the current frame and walks it; returns 0 when
// none was left.
static int walk_one_stripe(walk_tables *t)
{
    int i = pool.next_stripe.fetch_add(1, std::memory_order_acquire);
    if (i >= pool.stripe_count) return 0;
    stripe_job *stripe = &pool.stripes[i];
    const double start_ms = thread_busy_clock_ms();
    empty_kept_leaves(&stripe->kept);
    t->walker.traced_points = 0;
    t->walker.leaf_blocks = 0;
    t->walker.keep = &stripe->kept;
    t->walker.view = pool.view;
    t->walker.output = pool.output;
    t->walker.cache_stride = walk_cache_stride(pool.view);
    if (pool.pixel_job) {
        t->walker.traced_points = trace_pixel_columns(pool.view, pool.pixel_job, t->candidates,
                                                      stripe->x0, stripe->x1, pool.pixel_samples);
    } else {
        if (t->lists_frame != pool.frame_number) {
            forget_occluder_lists(t->candidates);
            t->lists_frame = pool.frame_number;
        }
        walk_stripe(&t->walker, t->candidates, stripe->x0, stripe->x1);
    }
    stripe->traced_points = t->walker.traced_points;
    stripe->leaf_blocks = t->walker.leaf_blocks;
    stripe->busy_ms = thread_busy_clock_ms() - start_ms;
    t->busy_ms += stripe->busy_ms;
    std::lock_guard<std::mutex> hold(pool.lock);
    stripe->done.store(1, std::memory_order_release);
    pool.stripe_done.notify_all();
    return 1;
}

// A walk thread: walks the stripes of every frame handed out after the
// one numbered seen.
static void walk_thread_main(walk_tables *t, long seen)
{
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(pool.lock);
            pool.frame_ready.wait(hold, [&] { return pool.stopping || pool.frame_number != seen; });
            if (pool.stopping) return;
            seen = pool.frame_number;
        }
        while (walk_one_stripe(t)) {
        }
        std::lock_guard<std::mutex> hold(pool.lock);
        pool.busy--;
        pool.stripe_done.notify_all();
    }
}

// A thread's own tables, as large as the frame walk's.
static std::unique_ptr<walk_tables> make_thread_tables()
{
    auto t = std::make_unique<walk_tables>();
    t->own_samples.reset(new sample[max_samples]);
    t->own_cache.reset(new uint32_t[max_corner_points]);
    t->own_candidates.reset(new block_candidates());
    t->walker = block_walker{
        nullptr, nullptr, 1,      t->own_samples.get(), &t->own_sample_count, t->own_cache.get(),
        0,       0,       nullptr};
    t->candidates = t->own_candidates.get();
    return t;
}

// The calling thread's tables, the frame walk's own, as the pool's first.
static void add_caller_tables()
{
    auto caller = std::make_unique<walk_tables>();
    caller->walker =
        block_walker{nullptr, nullptr, 1, sample_table, &sample_count, sample_cache, 0, 0, nullptr};
    caller->candidates = &walk_candidates;
    pool.tables.push_back(std::move(caller));
}

void stop_walk_threads()
{
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        pool.stopping = 1;
        pool.frame_ready.notify_all();
    }
    for (std::thread &t : pool.threads) t.join();
    pool.threads.clear();
    pool.tables.clear();
    pool.stopping = 0;
    pool.thread_count = 1;
}

void start_walk_threads(int count)
{
    static int stop_at_exit = std::atexit(stop_walk_threads);
    (void)stop_at_exit;
    stop_walk_threads();
    if (count < 1) count = 1;
    if (count > max_walk_threads) count = max_walk_threads;
    pool.thread_count = count;
    add_caller_tables();
    if (count == 1) return;
    for (int i = 1; i < count; i++) pool.tables.push_back(make_thread_tables());
    for (int i = 1; i < count; i++) {
        pool.threads.emplace_back(walk_thread_main, pool.tables[i].get(), pool.frame_number);
    }
}

int walk_thread_count() { return pool.thread_count; }

int machine_walk_threads()
{
    // The processors this process may run on (taskset, a container's
    // share), not every processor the machine has.
    cpu_set_t allowed;
    int n = 0;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) n = CPU_COUNT(&allowed);
    if (n < 1) n = static_cast<int>(std::thread::hardware_concurrency());
    if (n < 1) return 1;
    if (n > max_walk_threads) return max_walk_threads;
    return n;
}

// Cuts the block columns into at most walk_stripes stripes of whole
// columns, as even as they divide.
static void cut_stripes(const frame_view *view)
{
    int edge = view->block_edge;
    int width, height;
    walk_extent(view, &width, &height);
    int columns = (width + edge - 1) / edge;
    // One thread walks the whole grid as one stripe: no border is traced
    // twice.
    const int most = pool.thread_count > 1 ? walk_stripes : 1;
    int count = columns < most ? columns : most;
    for (int i = 0; i < count; i++) {
        pool.stripes[i].x0 = columns * i / count * edge;
        pool.stripes[i].x1 = columns * (i + 1) / count * edge;
        pool.stripes[i].done.store(0, std::memory_order_relaxed);
    }
    pool.stripe_count = count;
}

// Hands the stripes cut to the walk threads other than the calling one,
// which start on them at once.
static void hand_out_stripes()
{
    for (const auto &t : pool.tables) t->busy_ms = 0;
    std::lock_guard<std::mutex> hold(pool.lock);
    pool.next_stripe.store(0, std::memory_order_release);
    pool.busy = pool.thread_count - 1;
    pool.frame_number++;
    pool.frame_ready.notify_all();
}

// Walks or traces the stripes handed out on the calling thread too, draws
// each stripe's kept leaves in order and waits until every thread is done.
static void finish_stripes(int *traced, int *leaves)
{
    // The calling thread walks one stripe at a time and between them draws
    // the stripes done so far, in order; with none left to walk it waits
    // for each in turn.
    *traced = 0;
    *leaves = 0;
    int drawn = 0;
    int walking = 1;
    while (drawn < pool.stripe_count) {
        if (walking) walking = walk_one_stripe(pool.tables[0].get());
        while (drawn < pool.stripe_count) {
            stripe_job *stripe = &pool.stripes[drawn];
            if (walking && !stripe->done.load(std::memory_order_acquire)) break;
            if (!walking) {
                std::unique_lock<std::mutex> hold(pool.lock);
                pool.stripe_done.wait(hold, [&] { return stripe->done.load() != 0; });
            }
            if (pool.output) draw_kept_leaves(pool.output, &stripe->kept);
            *traced += stripe->traced_points;
            *leaves += stripe->leaf_blocks;
            drawn++;
        }
    }
    std::unique_lock<std::mutex> hold(pool.lock);
    pool.stripe_done.wait(hold, [] { return pool.busy == 0; });
}

int last_walk_busy(double *ms)
{
    int count = static_cast<int>(pool.tables.size());
    for (int i = 0; i < count; i++) ms[i] = pool.tables[i]->busy_ms;
    return count;
}

int last_stripe_busy(double *ms)
{
    for (int i = 0; i < pool.stripe_count; i++) ms[i] = pool.stripes[i].busy_ms;
    return pool.stripe_count;
}

void begin_walk_on_threads(const frame_view *view, const frame_output *output)
{
    if (pool.tables.empty()) add_caller_tables();
    pool.pixel_job = nullptr;
    pool.view = view;
    pool.output = output;
    cut_stripes(view);
    hand_out_stripes();
}

void end_walk_on_threads(int *traced, int *leaves)
{
    finish_stripes(traced, leaves);
    pool.output = nullptr;
}

void trace_pixels_on_threads(const frame_view *view, pixel_frame *frame, int samples, int *traced)
{
    CHECK_GT(pool.thread_count, 1);
    pool.view = view;
    int count = frame->width < walk_stripes ? frame->width : walk_stripes;
    for (int i = 0; i < count; i++) {
        pool.stripes[i].x0 = frame->width * i / count;
        pool.stripes[i].x1 = frame->width * (i + 1) / count;
        pool.stripes[i].done.store(0, std::memory_order_relaxed);
    }
    pool.stripe_count = count;
    pool.pixel_job = frame;
    pool.pixel_samples = samples;
    pool.output = nullptr;
    int leaves = 0;
    hand_out_stripes();
    finish_stripes(traced, &leaves);
    pool.pixel_job = nullptr;
}
