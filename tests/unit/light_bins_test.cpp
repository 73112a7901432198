// The indexed objects binned by direction from a light: a search through
// the bins hands every object a ray from the light toward the searched
// ball may meet.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/support/trace_scenes.h"
#include "trace/light_bins.h"

namespace {

// Whether the segment from a to b passes within r of c.
bool segment_meets_ball(const vec3 &a, const vec3 &b, const vec3 &c, double r)
{
    const double d[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    const double f[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    double t = (f[0] * d[0] + f[1] * d[1] + f[2] * d[2]) / dd;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    double off2 = 0;
    for (int i = 0; i < 3; i++) off2 += (f[i] - t * d[i]) * (f[i] - t * d[i]);
    return off2 <= r * r;
}

int take(int k, void *context)
{
    static_cast<std::vector<int> *>(context)->push_back(k);
    return 0;
}

// Spheres and cubes of all sizes around a light (some holding it, some
// huge, a plane among them); balls searched at random.  Every object whose
// bounding ball a segment from the light to a point of the searched ball
// meets is handed, once.
TEST(light_bins, a_search_hands_every_object_a_ray_to_the_ball_may_meet)
{
    static light_bins bins;
    static uint32_t stamp[max_objects];
    uint32_t pass = 0;
    for (unsigned seed = 1; seed <= 3; seed++) {
        reset_trace_scene();
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(-1, 1);
        material *mat = scene_material("m", vec3{0.5f, 0.5f, 0.5f}, 1);
        const vec3 light{1, -2, 0.5f};
        for (int i = 0; i < 600; i++) {
            const vec3 c{light.x + 12 * u(rng), light.y + 12 * u(rng), light.z + 12 * u(rng)};
            const float size = i % 50 == 0 ? 3 + 2 * u(rng) : 0.3f + 0.25f * u(rng);
            if (i % 2)
                add_sphere(c, size, mat, 1);
            else
                add_cube(c, size, mat, 1);
        }
        add_sphere(vec3{light.x + 0.1f, light.y, light.z}, 0.5f, mat, 1);  // holds the light
        add_plane(vec3{0, -1, 0}, -5, mat, 1);
        make_light_bins(&bins, light);
        ASSERT_TRUE(bins.usable);
        int searched = 0;
        for (int q = 0; q < 300; q++) {
            const vec3 centre{light.x + 12 * u(rng), light.y + 12 * u(rng), light.z + 12 * u(rng)};
            const float radius = 0.05f + 0.5f * (u(rng) + 1);
            std::vector<int> handed;
            const int done =
                visit_light_bins(&bins, light, centre, radius, stamp, &pass, take, &handed);
            if (done < 0) continue;
            searched++;
            std::vector<int> times(max_objects, 0);
            for (int k : handed) times[k]++;
            for (int k = aux_base; k < aux_object_count; k++) {
                ASSERT_LE(times[k], 1) << "seed " << seed << " object " << k;
                const scene_object *obj = &object_pool[k];
                if (!std::isfinite(obj->min_x)) {
                    EXPECT_EQ(times[k], 1) << "seed " << seed << " unbounded object " << k;
                    continue;
                }
                // The sphere itself, or the ball around the cube's corners.
                const int ball = obj->kind == find_object_kind("sphere");
                const vec3 ball_centre =
                    ball ? obj->center
                         : vec3{0.5f * (obj->min_x + obj->max_x), 0.5f * (obj->min_y + obj->max_y),
                                0.5f * (obj->min_z + obj->max_z)};
                const double half = ball ? std::fabs(obj->radius) : std::sqrt(3.0) * obj->radius;
                for (int p = 0; p < 40 && !times[k]; p++) {
                    // A point of the searched ball.
                    vec3 off{u(rng), u(rng), u(rng)};
                    if (vdot(off, off) > 1) continue;
                    const vec3 to = vadd(centre, vscale(off, radius));
                    ASSERT_FALSE(segment_meets_ball(light, to, ball_centre, half))
                        << "seed " << seed << " search " << q << " left out object " << k;
                }
            }
        }
        EXPECT_GT(searched, 250) << "seed " << seed;
    }
}

}  // namespace
