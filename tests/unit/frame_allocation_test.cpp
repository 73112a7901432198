// A frame allocates nothing: every table the tracer and the reconstruction
// use is static.  This file replaces the global allocation functions of the
// test program to count calls; only the test program links it.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "recon/pixel_fill.h"
#include "recon/walk_threads.h"
#include "tests/support/trace_scenes.h"
#include "trace/mesh.h"
#include "trace/nearest_hit.h"
#include "trace/object_pool.h"

static std::atomic<long> allocations{0};

static void *counted_allocation(std::size_t size)
{
    allocations++;
    return std::malloc(size ? size : 1);
}

void *operator new(std::size_t size)
{
    void *p = counted_allocation(size);
    if (!p) throw std::bad_alloc();
    return p;
}
void *operator new[](std::size_t size)
{
    void *p = counted_allocation(size);
    if (!p) throw std::bad_alloc();
    return p;
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return counted_allocation(size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return counted_allocation(size);
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace {

int mixed_drawn = 0;
void count_mixed(const vec3 *, int, int, int) { mixed_drawn++; }

// Spheres on a floor under two lights, a mirror ball, a textured ball, fog,
// indexed spheres and a mesh: every path of a frame (refinement, candidates,
// shadows, reflections, textures, mixed blocks) runs.
TEST(frame_allocation, a_frame_after_the_first_allocates_nothing)
{
    static uint8_t texels[texel_block_bytes];
    reset_trace_scene();
    frame_view view = start_view();
    material *red = balls_on_a_floor(&view, texels);
    for (int i = 0; i < 30; i++) add_sphere(vec3{-6 + 0.4f * i, -2, 4}, 0.2f, red, 1);
    // A mesh above the balls, a roof over a square that it shadows: its
    // hierarchy is walked by primary, shadow and mirror rays.
    mesh_model roof;
    roof.positions = {{-1, -2, -1}, {1, -2, -1},    {1, -2, 1},    {-1, -2, 1},
                      {-1, -3, -1}, {0, -3.5f, -1}, {0, -3.5f, 1}, {-1, -3, 1}};
    for (int k : {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}) roof.corners.push_back({k, -1, -1});
    const int mesh_slot = add_mesh(roof, vec3{0.5f, 0, 0}, red);
    build_index_quietly();
    ray toward_mesh = unbounded_ray(vec3{0, -3, -8}, vec3{0.5f, 1, 8});
    hit_record seen{};
    ASSERT_TRUE(find_nearest_hit(&toward_mesh, -1, nullptr, &seen));
    ASSERT_EQ(seen.object, mesh_slot) << "the mesh is in view";
    draw_mixed_colors = count_mixed;

    // One thread, then on threads: the pool is started outside the frames,
    // and the stripes' leaf lists grow to their size in the first frame.
    walk_figures figures{};
    for (int threads : {1, 2}) {
        start_walk_threads(threads);
        reset_batches(&test_batches);
        trace_frame_blocks(&view, &batches_output);
        long before = allocations.load();
        for (int frame = 0; frame < 2; frame++) {
            reset_batches(&test_batches);
            figures = trace_frame_blocks(&view, &batches_output);
        }
        long during = allocations.load() - before;
        EXPECT_EQ(during, 0) << threads << " threads";
    }
    start_walk_threads(1);
    long before = allocations.load();
    // The count does see allocations.
    void *probe = ::operator new(16);
    ::operator delete(probe);
    EXPECT_GT(allocations.load(), before);
    // The frame did refine, reflect and texture.
    EXPECT_GT(figures.traced_points, 1089);
    EXPECT_GT(mixed_drawn, 0);
    EXPECT_GT(test_batches.count[0], 0);
    // The same frames filling a window-sized picture instead of batches:
    // the picture is sized once, outside the frames.
    static pixel_frame picture;
    prepare_pixel_frame(&picture, 800, 600, view.grid_width, view.grid_height);
    const frame_output filled{&test_batches, &picture, nullptr, nullptr};
    for (int threads : {1, 2}) {
        start_walk_threads(threads);
        reset_batches(&test_batches);
        trace_frame_blocks(&view, &filled);
        long before = allocations.load();
        for (int frame = 0; frame < 2; frame++) {
            prepare_pixel_frame(&picture, 800, 600, view.grid_width, view.grid_height);
            reset_batches(&test_batches);
            trace_frame_blocks(&view, &filled);
        }
        EXPECT_EQ(allocations.load() - before, 0) << threads << " threads, filled";
    }
    start_walk_threads(1);
    reset_scene_state();
    draw_mixed_colors = nullptr;
}

}  // namespace
