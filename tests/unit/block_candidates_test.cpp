// Block candidates that cannot miss: on random scenes, every object a ray
// of a block hits is on the block's list, and every block drawn as one
// quad shows, at each grid point inside it, what a full trace shows there.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "recon/every_pixel.h"
#include "recon/pixel_edges.h"
#include "recon/pixel_fill.h"
#include "tests/support/trace_scenes.h"
#include "trace/primary.h"

namespace {

struct leaf {
    int x, y, size;
};
std::vector<leaf> leaves;
void record_leaf(int x, int y, int size, int) { leaves.push_back(leaf{x, y, size}); }

// A random scene in front of the camera: a floor, and spheres, cubes and
// triangles, direct and indexed, many of them smaller than a block, under
// two lights; for even seeds a mirror wall behind them and a mirror ball.
// Returns the view of it: a 64 x 64 grid, no fog.
frame_view random_scene(unsigned seed)
{
    reset_trace_scene();
    frame_view view = start_view();
    size_view(&view, 64, 64);
    view.fog_start = 1000;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1, 1);
    material *mat = scene_material("m", vec3{0.8f, 0.7f, 0.6f}, 1);
    add_plane(vec3{0, -1, 0}, -2, mat, seed % 2);
    for (int i = 0; i < 40; i++) {
        vec3 c{4 * u(rng), 2 * u(rng), 8 + 3 * u(rng)};
        float size = 0.03f + 0.2f * (u(rng) + 1);
        int aux = i % 2;
        switch (i % 3) {
        case 0: add_sphere(c, size, mat, aux); break;
        case 1: add_cube(c, size, mat, aux); break;
        default:
            add_triangle(c, vadd(c, vec3{size, 0, 0}), vadd(c, vec3{0, size, 0.3f * size}),
                         vec3{0, 0, -1}, mat, aux);
        }
    }
    if (seed % 2 == 0) {
        material *mirror = scene_material("mirror", vec3{0.2f, 0.2f, 0.2f}, 1, 0.8f);
        add_plane(vec3{0.2f, 0, -1}, -12, mirror);
        add_sphere(vec3{-2, 0, 9}, 0.8f, mirror);
    }
    build_index_quietly();
    set_light(0, vec3{3, -6, 2}, vec3{60, 60, 60});
    set_light(1, vec3{-4, -3, 4}, vec3{30, 30, 30});
    return view;
}

// What a full trace of grid point (x, y) sees at each level of its path
// (the primary ray and the mirror rays below it): the object and which
// lights are blocked.
struct seen {
    int levels;
    int object[max_path_levels];
    int blocked[max_path_levels][shading_lights];
};

seen full_trace(const frame_view *view, int x, int y)
{
    static block_candidates everything;
    reset_block_candidates(&everything);
    // Without pixel edges the grid's points search the whole scene for
    // occluders, not the kept lists.
    frame_view whole = *view;
    whole.pixel_edges = 0;
    sample s{};
    trace_point(&whole, x, y, &everything, &s);
    seen result{s.path_length, {}, {}};
    for (int level = 0; level < s.path_length; level++) {
        result.object[level] = s.path[level].object;
        for (int i = 0; i < shading_lights; i++) {
            result.blocked[level][i] = s.path[level].light_occluder[i] >= 0;
        }
    }
    return result;
}

// The pyramid of the rays through the square of grid points (x, y) ..
// (x + size, y + size), unbounded in depth.
view_pyramid square_pyramid(const frame_view &view, int x, int y, int size)
{
    const vec3 edge[4] = {primary_ray_direction(&view, x, y),
                          primary_ray_direction(&view, x + size, y),
                          primary_ray_direction(&view, x, y + size),
                          primary_ray_direction(&view, x + size, y + size)};
    view_pyramid p;
    make_view_pyramid(view.eye, edge, INFINITY, &p);
    return p;
}

TEST(block_candidates, every_object_a_block_ray_hits_is_a_candidate)
{
    for (unsigned seed = 1; seed <= 6; seed++) {
        frame_view view = random_scene(seed);
        std::mt19937 rng(seed);
        for (int b = 0; b < 12; b++) {
            int x0 = static_cast<int>(rng() % 56), y0 = static_cast<int>(rng() % 56);
            const view_pyramid p = square_pyramid(view, x0, y0, 8);
            fill_block_candidates(&walk_candidates, &p);
            std::vector<int> list(walk_candidates.objects,
                                  walk_candidates.objects + walk_candidates.object_count);
            for (int y = y0; y <= y0 + 8; y++) {
                for (int x = x0; x <= x0 + 8; x++) {
                    int k = full_trace(&view, x, y).object[0];
                    if (k < 0) continue;
                    EXPECT_NE(std::find(list.begin(), list.end(), k), list.end())
                        << "seed " << seed << " point " << x << "," << y << " object " << k;
                }
            }
        }
    }
}

// Every leaf block of the walk shows at each grid point inside it the
// object its corners saw, under the same shadows, and in a mirror the
// same objects under the same shadows, level after level.
TEST(block_candidates, a_block_drawn_whole_hides_no_object_or_shadow)
{
    for (unsigned seed = 1; seed <= 6; seed++) {
        frame_view view = random_scene(seed);
        leaves.clear();
        record_leaf_block = record_leaf;
        reset_batches(&test_batches);
        trace_frame_blocks(&view, &batches_output);
        record_leaf_block = nullptr;
        int checked = 0;
        for (const leaf &l : leaves) {
            if (l.size < 2) continue;
            seen corner = full_trace(&view, l.x, l.y);
            for (int y = l.y; y <= l.y + l.size; y++) {
                for (int x = l.x; x <= l.x + l.size; x++) {
                    seen inside = full_trace(&view, x, y);
                    ASSERT_EQ(inside.levels, corner.levels)
                        << "seed " << seed << " block " << l.x << "," << l.y << "+" << l.size
                        << " point " << x << "," << y;
                    for (int level = 0; level < corner.levels; level++) {
                        ASSERT_EQ(inside.object[level], corner.object[level])
                            << "seed " << seed << " level " << level << " block " << l.x << ","
                            << l.y << "+" << l.size << " point " << x << "," << y;
                        for (int i = 0; i < shading_lights; i++) {
                            ASSERT_EQ(inside.blocked[level][i], corner.blocked[level][i])
                                << "seed " << seed << " level " << level << " light " << i
                                << " block " << l.x << "," << l.y << "+" << l.size << " point " << x
                                << "," << y;
                        }
                    }
                    checked++;
                }
            }
        }
        EXPECT_GT(checked, 1000) << "seed " << seed;
    }
}

// A top-level block narrows its group's direct occluder lists to those
// that may shadow its own points: every point of the block gets the
// colour and the blocked lights a search of the whole scene gives it.
TEST(block_candidates, a_blocks_narrowed_occluders_miss_none)
{
    static block_candidates record;
    for (unsigned seed = 1; seed <= 6; seed++) {
        frame_view view = random_scene(seed);
        view.pixel_edges = 0;  // grid points' shadow rays test the block's lists
        std::mt19937 rng(seed);
        int narrowed = 0;
        for (int g = 0; g < 6; g++) {
            const int gx = static_cast<int>(rng() % 33), gy = static_cast<int>(rng() % 33);
            const view_pyramid group = square_pyramid(view, gx, gy, 32);
            fill_block_candidates(&record, &group);
            for (int bx = gx; bx < gx + 32; bx += 8) {
                for (int by = gy; by < gy + 32; by += 8) {
                    const view_pyramid p = square_pyramid(view, bx, by, 8);
                    narrow_block_occluders(&record, &p);
                    for (int i = 0; i < shading_lights; i++)
                        narrowed += record.occluder_count[i] < record.group_occluder_count[i];
                    for (int y = by; y <= by + 8; y++) {
                        for (int x = bx; x <= bx + 8; x++) {
                            const seen whole = full_trace(&view, x, y);
                            sample s{};
                            trace_point(&view, x, y, &record, &s);
                            ASSERT_EQ(whole.levels, s.path_length);
                            if (whole.levels == 0 || whole.object[0] < 0) continue;
                            for (int i = 0; i < shading_lights; i++) {
                                ASSERT_EQ(whole.blocked[0][i], s.path[0].light_occluder[i] >= 0)
                                    << "seed " << seed << " point " << x << "," << y << " light "
                                    << i;
                            }
                        }
                    }
                }
            }
        }
        EXPECT_GT(narrowed, 20) << "seed " << seed;
    }
}

// A cell traced again at the pixels has its shadow rays test the cell's
// lists of occluders and leaves out lights behind the surface: every ray
// of every cell gets the colour a search of the whole scene gives it.  A
// grid point's shadow rays test the kept lists of objects with finite
// bounds: it gets the colour and the blocked lights of that search.
TEST(block_candidates, a_cells_shadow_lists_miss_no_occluder)
{
    for (unsigned seed = 1; seed <= 6; seed++) {
        const frame_view scene_view = random_scene(seed);
        const frame_view *view = &scene_view;
        frame_view whole_view = scene_view;
        whole_view.pixel_edges = 0;
        static block_candidates plain, listed;
        reset_block_candidates(&plain);
        reset_block_candidates(&listed);
        int shadowed = 0, lists = 0;
        for (int y0 = 0; y0 < 64; y0++) {
            for (int x0 = 0; x0 < 64; x0++) {
                const vec3 edge[4] = {primary_ray_direction(view, x0, y0),
                                      primary_ray_direction(view, x0 + 1, y0),
                                      primary_ray_direction(view, x0, y0 + 1),
                                      primary_ray_direction(view, x0 + 1, y0 + 1)};
                cell_shadows cell;
                begin_cell_shadows(&cell, view->eye, edge, view->index_shadows,
                                   &listed.shadow_lists);
                listed.cell = &cell;
                for (int j = 0; j < 3; j++) {
                    for (int i = 0; i < 3; i++) {
                        const double x = x0 + (i + 0.5) / 3, y = y0 + (j + 0.5) / 3;
                        sample whole{}, cut{}, grid{};
                        trace_point_at(&whole_view, x, y, &plain, &whole);
                        trace_point_at(view, x, y, &listed, &cut);
                        ASSERT_TRUE(whole.color.x == cut.color.x && whole.color.y == cut.color.y &&
                                    whole.color.z == cut.color.z)
                            << "seed " << seed << " point " << x << "," << y << " object "
                            << whole.path[0].object;
                        listed.cell = nullptr;
                        trace_point_at(view, x, y, &listed, &grid);
                        listed.cell = &cell;
                        ASSERT_TRUE(whole.color.x == grid.color.x &&
                                    whole.color.y == grid.color.y && whole.color.z == grid.color.z)
                            << "seed " << seed << " grid point " << x << "," << y;
                        if (whole.path_length == 0 || whole.path[0].object < 0) continue;
                        for (int k = 0; k < shading_lights; k++) {
                            ASSERT_EQ(whole.path[0].light_occluder[k] >= 0,
                                      grid.path[0].light_occluder[k] >= 0)
                                << "seed " << seed << " grid point " << x << "," << y << " light "
                                << k;
                        }
                        for (int k = 0; k < shading_lights; k++) {
                            shadowed += whole.path[0].light_occluder[k] >= 0;
                            int n;
                            lists += cell_occluders(&cell, whole.path[0].object, k, &n) != nullptr;
                        }
                    }
                }
                listed.cell = nullptr;
            }
        }
        EXPECT_GT(shadowed, 1000) << "seed " << seed;
        EXPECT_GT(lists, 10000) << "seed " << seed;
    }
}

// Supersampled edge pixels reach up to half a pixel past their cell, and
// so past the block whose list they are tested against, and their shadow
// rays use the cell's occluder lists: each one the walk traces is the
// every-pixel reference's, bit for bit (the same rays, the same shading),
// in a window of four pixels a cell.
TEST(block_candidates, supersampled_edge_pixels_are_the_every_pixel_ones)
{
    static pixel_frame walked, every;
    edge_pixel_list listed;
    for (unsigned seed = 1; seed <= 6; seed++) {
        frame_view view = random_scene(seed);
        view.edge_samples = 4;
        // And dust: indexed spheres smaller than a pixel, which only some of
        // a pixel's rays meet.
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(-1, 1);
        material *dust = scene_material("dust", vec3{1, 1, 1}, 1);
        for (int i = 0; i < 400; i++)
            add_sphere(vec3{2 * u(rng), 2 * u(rng), 8 + u(rng)}, 0.004f + 0.004f * u(rng), dust, 1);
        build_index_quietly();
        prepare_pixel_frame(&walked, 256, 256, view.grid_width, view.grid_height);
        prepare_pixel_frame(&every, 256, 256, view.grid_width, view.grid_height);
        listed.where.clear();
        // The quads path: the edge cells' pixels go to their own frame, listed.
        const frame_output output{&test_batches, nullptr, &walked, &listed};
        reset_batches(&test_batches);
        trace_frame_blocks(&view, &output);
        trace_frame_pixels(&view, &every, view.edge_samples);
        int wrong = 0;
        for (uint32_t where : listed.where) {
            const int column = static_cast<int>(where & 0xffff),
                      row = static_cast<int>(where >> 16);
            if (pixel_row(&walked, row)[column] != pixel_row(&every, row)[column]) wrong++;
        }
        EXPECT_GT(listed.where.size(), 1000u) << "seed " << seed;
        EXPECT_EQ(wrong, 0) << "seed " << seed << " of " << listed.where.size() << " edge pixels";
    }
}

}  // namespace
