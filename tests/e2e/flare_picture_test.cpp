// Lens flares in the program's pictures: placement along the line from the
// screen centre through light 0, size, brightness and the cases in which
// no flare is drawn.
//
// Every scene is black (no lit objects, fog colour 0), so a pixel shows
// the flare textures alone.  The flares are drawn on a 256 x 256 overlay
// grid stretched over the 800 x 600 snapshot: one overlay unit is 3.125
// pixels across and 2.34 pixels down.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"

namespace {

// The eye is at (0, 0, -5) looking along +z: right is +x, and +y is down
// on screen.  Light 0 sits at the eye plus s * (6, 4, 12) / 7, a distance
// of 2s, with x/z = 1/2 and y/z = 1/3.  With the camera's half height
// tan 22.5 = 0.41421357 and aspect 1.4 its screen offsets are
// sx = 0.5 / 0.579899 = 0.862219 and sy = -(1/3) / 0.41421357 = -0.804738,
// so it lies at overlay (128 + 128 sx, 128 - 128 sy) = (238.4, 231.0),
// low on the right.
const double half_height = 0.41421357;
const double light_sx = 0.5 / (1.4 * half_height);
const double light_sy = -(1.0 / 3.0) / half_height;

const char camera_lines[] = "raycam -from 0 0 -5 -lookat 0 0 0 -fog_color 0 0 0\n";

// Light 0 of colour (4, 4, 4) at distance 2 s along the direction above;
// a negative s puts it behind the eye.
std::string light_at(double s)
{
    std::string f = std::to_string(s);
    return "raylight 0 -position [expr {6/7.0*" + f + "}] [expr {4/7.0*" + f +
           "}] [expr {-5 + 12/7.0*" + f + "}] -color 4 4 4\n";
}

// Centre of a flare with this "-mul", in overlay units.
struct spot {
    double x, y;
};
spot flare_centre(int mul)
{
    double m = mul / 256.0;
    return spot{128 + 256 * m * light_sx, 128 - 256 * m * light_sy};
}

// A 256 x 256 P6 image; colour(x, y) gives each pixel's r, g, b.
template <typename F>
std::string image(F color)
{
    std::string text = "P6\n256 256\n255\n";
    for (int y = 0; y < 256; y++) {
        for (int x = 0; x < 256; x++) {
            const int *c = color(x, y);
            for (int k = 0; k < 3; k++) text += static_cast<char>(c[k]);
        }
    }
    return text;
}

std::string flat_image(int r, int g, int b)
{
    const int c[3] = {r, g, b};
    return image([&](int, int) { return c; });
}

// Runs a scene (with the flare images written beside it) and returns its
// snapshot.
picture run_scene(const std::string &tag, const std::string &script)
{
    std::string dir = make_scene_dir(tag, script);
    write_file(dir + "/red.ppm", flat_image(255, 0, 0));
    write_file(dir + "/green.ppm", flat_image(0, 255, 0));
    write_file(dir + "/white.ppm", flat_image(255, 255, 255));
    // Top-left quarter blue, the rest yellow: shows which way round a
    // sprite is drawn.
    static const int blue[3] = {0, 0, 255}, yellow[3] = {255, 255, 0};
    write_file(dir + "/quarter.ppm",
               image([](int x, int y) { return x < 128 && y < 128 ? blue : yellow; }));
    program_run run = run_raytracer(dir, {"--headless", "--frames", "2", "--snapshot", "shot.ppm"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    picture p = read_picture(dir + "/shot.ppm");
    EXPECT_TRUE(p.ok()) << run.out << run.err;
    EXPECT_EQ(p.width, 800);
    EXPECT_EQ(p.height, 600);
    return p;
}

// The pixel under an overlay point.
const uint8_t *at(const picture &p, double x, double y)
{
    return p.at(static_cast<int>(x * 800 / 256), static_cast<int>(y * 600 / 256));
}

// The GL turns colours into bytes with rounding: one step of tolerance
// per channel.
void expect_color(const picture &p, double x, double y, int r, int g, int b,
                  const std::string &what)
{
    const uint8_t *px = at(p, x, y);
    const int expected[3] = {r, g, b};
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(px[k], expected[k], 1)
            << what << " at overlay " << x << ", " << y << " channel " << k;
    }
}

// A square flare of half edge h about c: its colour one overlay unit
// inside each edge, black one unit outside.  One unit (3 pixels across,
// 2 down) is the tolerance of the edges' placement.
void expect_square(const picture &p, spot c, double h, int r, int g, int b, const std::string &what)
{
    expect_color(p, c.x, c.y, r, g, b, what + " centre");
    const double in = h - 1, out = h + 1;
    const double sides[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto &s : sides) {
        expect_color(p, c.x + s[0] * in, c.y + s[1] * in, r, g, b, what + " inside an edge");
        expect_color(p, c.x + s[0] * out, c.y + s[1] * out, 0, 0, 0, what + " outside an edge");
    }
}

int lit_pixels(const picture &p)
{
    int count = 0;
    for (int y = 0; y < p.height; y++) {
        for (int x = 0; x < p.width; x++) {
            const uint8_t *px = p.at(x, y);
            if (px[0] || px[1] || px[2]) count++;
        }
    }
    return count;
}

}  // namespace

TEST(flare_picture, flares_strung_along_the_light_line)
{
    // Light at distance 2 with colour (4, 4, 4): brightness 1/4, so the
    // flares show their textures at full strength.
    picture p = run_scene("flares-placed", std::string(camera_lines) + light_at(1) +
                                               "rayflare red.ppm -flare 1 -mul 128 -res 32\n"
                                               "rayflare green.ppm -flare 2 -mul 0 -res 32\n"
                                               "rayflare quarter.ppm -flare 3 -mul -128 -res -32\n"
                                               "rayflare white.ppm -flare 4 -mul 64 -res 5\n");
    ASSERT_TRUE(p.ok());

    // "-mul" 128 centres a 32 x 32 square on the light.
    spot on_light = flare_centre(128);
    EXPECT_NEAR(on_light.x, 238.36, 0.01);
    EXPECT_NEAR(on_light.y, 231.01, 0.01);
    expect_square(p, on_light, 16, 255, 0, 0, "flare on the light");

    // "-mul" 0 centres it on the screen centre.
    expect_square(p, flare_centre(0), 16, 0, 255, 0, "flare at the centre");

    // "-mul" -128 with "-res" -32: the same square at the light's mirror
    // image (17.6, 25.0), turned half round, so the image's blue top-left
    // quarter shows bottom right.
    spot mirrored = flare_centre(-128);
    expect_color(p, mirrored.x + 8, mirrored.y + 8, 0, 0, 255, "turned flare, bottom right");
    expect_color(p, mirrored.x - 8, mirrored.y - 8, 255, 255, 0, "turned flare, top left");
    expect_color(p, mirrored.x + 8, mirrored.y - 8, 255, 255, 0, "turned flare, top right");
    expect_color(p, mirrored.x - 17, mirrored.y, 0, 0, 0, "left of the turned flare");
    expect_color(p, mirrored.x, mirrored.y + 17, 0, 0, 0, "below the turned flare");

    // "-mul" 64 half way from the centre to the light; "-res" 5 gives a
    // 4 x 4 square.
    spot small = flare_centre(64);
    expect_color(p, small.x, small.y, 255, 255, 255, "small flare centre");
    expect_color(p, small.x - 1, small.y + 1, 255, 255, 255, "small flare, inside");
    expect_color(p, small.x + 3, small.y, 0, 0, 0, "right of the small flare");
    expect_color(p, small.x, small.y - 3, 0, 0, 0, "above the small flare");
}

TEST(flare_picture, brightness_falls_with_the_square_of_the_distance_and_index_hides_nothing)
{
    // Light at distance 4 with colour (4, 4, 4): brightness 1/16 times 4
    // gives 0.25 of a white texture, 63.75.  A black sphere of the index
    // stands between the light and the eye and hides nothing; the same
    // sphere among the direct objects hides every flare.
    const std::string flares =
        "rayflare white.ppm -flare 1 -mul 128 -res 32\n"
        "rayflare white.ppm -flare 2 -mul 0 -res 32\n";
    const std::string sphere_at =
        " sphere -center [expr {12/7.0}] [expr {8/7.0}] "
        "[expr {-5 + 24/7.0}] -radius 0.5\n";
    const std::string scene =
        std::string(camera_lines) + "raymat black -color 0 0 0\n" + light_at(2) + flares;

    picture p = run_scene("flares-dim", scene + "rayobj black -auxcreate" + sphere_at);
    ASSERT_TRUE(p.ok());
    expect_square(p, flare_centre(128), 16, 64, 64, 64, "dim flare on the light");
    expect_square(p, flare_centre(0), 16, 64, 64, 64, "dim flare at the centre");

    picture hidden = run_scene("flares-hidden", scene + "rayobj black -create" + sphere_at);
    ASSERT_TRUE(hidden.ok());
    EXPECT_EQ(lit_pixels(hidden), 0) << "light behind a direct sphere";
}

TEST(flare_picture, no_flare_at_all)
{
    // Each scene has a flare at the screen centre that would show if the
    // pass drew anything.
    const std::string flares =
        "rayflare white.ppm -flare 1 -mul 128 -res 32\n"
        "rayflare white.ppm -flare 2 -mul 0 -res 32\n";
    const struct {
        const char *what;
        std::string lines;
    } cases[] = {
        {"light behind the eye", light_at(-1)},
        {"light beyond the right edge (sx = 1.72)",
         "raylight 0 -position 5 0 0 -color 100 100 100\n"},
        {"flares switched off", light_at(1) + "rayctl -lensflares 0\n"},
    };
    for (const auto &c : cases) {
        picture p = run_scene("flares-none", camera_lines + c.lines + flares);
        ASSERT_TRUE(p.ok()) << c.what;
        EXPECT_EQ(lit_pixels(p), 0) << c.what;
    }
}
