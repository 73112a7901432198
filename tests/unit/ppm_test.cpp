/*
 * Tests the PPM reading behind textures: read_ppm, which parses a binary P6 header and raster into
 * an image_block, and load_ppm_texels, which turns a picture into a texture_size square of
 * four-byte texels. Every test writes its input into one temporary directory made for the suite,
 * then reads it with the console captured, so the messages and error strings can be compared word
 * for word. The cases cover header syntax, sample depths, short rasters, unreadable inputs,
 * pictures from netpbm and ImageMagick when those are installed, a FIFO, and a sparse file far
 * larger than the part that is read. The fixture's helpers depend on dir, which exists only
 * between SetUpTestSuite and TearDownTestSuite.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "scene/ppm.h"
#include "scene/scene.h"
#include "tests/support/run_program.h"

namespace {

class ppm_test : public ::testing::Test {
protected:
    // The directory name is held on the heap in a static pointer, so it is made once for the whole
    // suite and shared by every test in it.
    static void SetUpTestSuite() { dir = new std::string(make_temp_dir("ppm")); }
    static void TearDownTestSuite() { delete dir; }

    static std::string path(const std::string &name) { return *dir + "/" + name; }

    // Writes a file of header text followed by raw raster bytes.
    static std::string write(const std::string &name, const std::string &header,
                             const std::string &raster = "")
    {
        // Returning the path lets a case table write its files while it is being built, as the
        // refusal tables below do.
        write_file(path(name), header + raster);
        return path(name);
    }

    // Runs an image tool into a file; false when the tool is not there.
    static bool make_with_tool(const std::string &command, const std::string &name)
    {
        // Standard error is discarded so a missing tool prints nothing; std::system gives 0 only
        // when the shell's command succeeded, and the netpbm test skips on anything else.
        std::string line = command + " > '" + path(name) + "' 2>/dev/null";
        return std::system(line.c_str()) == 0;
    }

    static std::string contents(const std::string &file)
    {
        // Opened in binary mode so the raster bytes come back exactly as the tool wrote them.
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    static std::string *dir;
};
std::string *ppm_test::dir = nullptr;

// A raster of width x height pixels where each sample tells where it is.
std::string pattern_raster(int width, int height)
{
    // Pixel (x, y) gets the bytes x, y and x ^ y, each cut to its low 8 bits; in a 256-wide
    // picture, pixel (17, 200) is 17, 200 and 217, so any shifted or swapped byte shows.
    std::string raster;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            raster += static_cast<char>(x);
            raster += static_cast<char>(y);
            raster += static_cast<char>(x ^ y);
        }
    }
    return raster;
}

struct image_deleter {
    // The image must be freed with free_image, not delete, so the unique_ptr carries this deleter.
    void operator()(image_block *image) const { free_image(image); }
};
typedef std::unique_ptr<image_block, image_deleter> image_ptr;
typedef std::unique_ptr<uint8_t[]> texels_ptr;

// read_ppm with its console lines captured.
image_ptr read_quietly(const std::string &file, std::string *error, std::string *out = nullptr,
                       std::string *err = nullptr)
{
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    image_ptr image(read_ppm(file.c_str(), error));
    // Flushes text still waiting in stdio's buffer so the capture taken next includes it.
    std::fflush(stdout);
    std::string o = ::testing::internal::GetCapturedStdout();
    std::string e = ::testing::internal::GetCapturedStderr();
    // The caller passes null for the streams it does not check.
    if (out) *out = o;
    if (err) *err = e;
    return image;
}

texels_ptr load_quietly(const std::string &file, std::string *error)
{
    ::testing::internal::CaptureStderr();
    // Only standard error is captured here, and its text is dropped; the tests check the error
    // string instead.
    texels_ptr texels(load_ppm_texels(file.c_str(), error));
    ::testing::internal::GetCapturedStderr();
    return texels;
}

const uint8_t *texel(const texels_ptr &texels, int x, int y)
{
    // Texels are four bytes each, in rows of texture_size, with the top row first.
    return texels.get() + 4 * (x + texture_size * y);
}

}  // namespace

TEST_F(ppm_test, reads_a_commented_image_and_reports_it)
{
    std::string file =
        write("commented.ppm", "P6\n# made by hand\n256 256\n255\n", pattern_raster(256, 256));
    std::string error, out, err;
    image_ptr image = read_quietly(file, &error, &out, &err);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, 256);
    EXPECT_EQ(image->height, 256);
    // The report of a good picture goes to standard error, and nothing is printed on standard
    // output.
    EXPECT_EQ(err, "Picture: " + file + "(256 x 256) (maxval=255)\n");
    EXPECT_EQ(out, "");
    // 196608 is 256 x 256 x 3: the raster is kept byte for byte.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(image->raster), 196608),
              pattern_raster(256, 256));

    texels_ptr texels = load_quietly(file, &error);
    ASSERT_TRUE(texels) << error;
    const int points[][2] = {{0, 0}, {1, 0}, {0, 1}, {255, 0}, {17, 200}, {255, 255}};
    for (const auto &p : points) {
        const uint8_t *t = texel(texels, p[0], p[1]);
        EXPECT_EQ(t[0], p[0]);
        EXPECT_EQ(t[1], p[1]);
        EXPECT_EQ(t[2], p[0] ^ p[1]);
        // Texels carry an alpha byte, which is 255 for a picture read from a file.
        EXPECT_EQ(t[3], 255);
    }
}

TEST_F(ppm_test, header_variants_that_read_alike)
{
    // Whitespace of every kind (line ends included) and comments may stand
    // anywhere between the magic and maxval; one whitespace byte follows it.
    const char *const headers[] = {
        ("P6\n# a very long comment line ......................................................."
         "...................................................................\n256 256\n255\n"),
        "P6\r\n256 256\r\n255\r",
        "P6 # from a camera\n#\n#\n 256\t256 \n 255\n",
        "P6 256 256 255\n",
        "P6\n256 256\n# made by a scanner\n255\n",
        "P6\n256\n256\n255\n",
        "P6#c\n256#c\n\v\f256#c\r255 ",
    };
    // Texel (200, 3) is 200, 3 only when the raster starts exactly after the header; starting one
    // byte early or late would shift the channels.
    for (const char *header : headers) {
        std::string file = write("variant.ppm", header, pattern_raster(256, 256));
        std::string error;
        texels_ptr texels = load_quietly(file, &error);
        ASSERT_TRUE(texels) << header << ": " << error;
        EXPECT_EQ(texel(texels, 200, 3)[0], 200);
        EXPECT_EQ(texel(texels, 200, 3)[1], 3);
    }
}

TEST_F(ppm_test, header_faults_show_their_bytes_escaped)
{
    // Raster bytes read as header (no whitespace after maxval), a NUL, and
    // a word longer than any number: the message shows them escaped and cut.
    const struct {
        std::string header;
        const char *reason;
    } cases[] = {
        {"P6\n256 256\n255", "the maxval \"255\\x00\\x00\\x00\\x01\\x00\\x01\\x02"},
        {std::string("P6\n256\0 256\n255\n", 16), "the width \"256\\x00\" is not a whole number"},
        {"P6\n\"" + std::string(40, '\x80') + " 1\n255\n", "the width \"\\\"\\x80\\x80"},
    };
    // Besides naming the fault, the message must consist only of printable ASCII and stay under
    // 200 characters, so stray bytes are escaped and long words are cut. In the first case the
    // maxval runs into the raster, whose first pixels are 0 0 0, 1 0 1, 2 0 2.
    for (const auto &c : cases) {
        std::string file = write("escaped.ppm", c.header, pattern_raster(256, 256));
        std::string error;
        EXPECT_FALSE(read_quietly(file, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        for (unsigned char b : error) EXPECT_TRUE(b >= 0x20 && b < 0x7f) << error;
        EXPECT_LT(error.size(), 200u) << error;
    }
}

TEST_F(ppm_test, a_raster_shorter_than_its_size_is_refused_with_what_is_short)
{
    const struct {
        const char *name;
        std::string header, raster, reason;
    } cases[] = {
        {"one byte short", "P6\n256 256\n255\n", std::string(196608 - 1, '\x7f'),
         "its raster ends after 196607 of the 196608 bytes that 256 x 256 pixels need"},
        {"half a raster", "P6\n256 256\n255\n", std::string(98304, '\x7f'),
         "its raster ends after 98304 of the 196608 bytes that 256 x 256 pixels need"},
        // 1 KB whose header claims a picture of a gigabyte.
        {"huge size, small file", "P6\n18900 18900\n255\n", std::string(1024, 'x'),
         "its raster ends after 1024 of the 1071630000 bytes that 18900 x 18900 pixels need"},
        // A 35-byte file whose header claims 713 MB: refused before any
        // allocation, from the file's length.
        {"35 bytes", "P6\n1 237655555\n255\n", std::string(15, 'x'),
         "its raster ends after 15 of the 712966665 bytes that 1 x 237655555 pixels need"},
        {"no raster", "P6\n2 2\n255\n", "",
         "its raster ends after 0 of the 12 bytes that 2 x 2 pixels need"},
        // Two-byte samples: a sample cut in half is missing too.
        {"half a wide sample", "P6\n1 1\n65535\n", std::string("\xff\xff\xff", 3),
         "its raster ends after 3 of the 6 bytes that 1 x 1 pixels need"},
    };
    // Each case's sizes are width x height x bytes per sample: 18900 x 18900 x 3 = 1071630000, 1 x
    // 237655555 x 3 = 712966665, and 1 x 1 x 6 = 6 when the maxval needs two bytes. The error
    // string must match exactly, and standard output gets the short-file line.
    for (const auto &c : cases) {
        std::string file = write("short.ppm", c.header, c.raster);
        std::string error, out;
        image_ptr image = read_quietly(file, &error, &out);
        EXPECT_FALSE(image) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
        EXPECT_EQ(out, "BAD PPM:short file!\n") << c.name;
    }
    // The whole raster and nothing more reads.
    std::string file = write("exact.ppm", "P6\n2 2\n255\n", std::string(12, '\x10'));
    std::string error, out;
    // A raster of exactly the size needed (2 x 2 x 3 = 12 bytes) is accepted.
    EXPECT_TRUE(read_quietly(file, &error, &out)) << error;
}

TEST_F(ppm_test, samples_of_other_depths_are_scaled_to_bytes)
{
    const struct {
        const char *header;
        std::string raster;
        uint8_t expected[3];
    } cases[] = {
        {"P6\n1 1\n15\n", std::string("\x00\x07\x0f", 3), {0, 119, 255}},
        {"P6\n1 1\n1\n", std::string("\x01\x00\x01", 3), {255, 0, 255}},
        {"P6\n1 1\n100\n", std::string("\x32\xc8\x01", 3), {128, 255, 3}},  // 200 > maxval
        {"P6\n1 1\n65535\n", std::string("\x00\x00\x80\x00\xff\xff", 6), {0, 128, 255}},
        {"P6\n1 1\n1023\n", std::string("\x01\xff\x03\xff\x00\x02", 6), {127, 255, 0}},
    };
    // Samples are scaled to 0..255 with rounding to nearest, and a sample above maxval counts as
    // maxval. With maxval 100, 50 gives 127.5, which rounds to 128, and 200 gives 255. Two-byte
    // samples are read high byte first: 0x8000 is 32768, and 32768 x 255 / 65535 is about 127.5,
    // which gives 128. With maxval 1023, 0x01ff is 511, which gives 127.
    for (const auto &c : cases) {
        std::string file = write("depth.ppm", c.header, c.raster);
        std::string error, out;
        image_ptr image = read_quietly(file, &error, &out);
        ASSERT_TRUE(image) << c.header << error;
        EXPECT_EQ(out, "") << c.header;
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(image->raster[k], c.expected[k]) << c.header << " sample " << k;
        }
    }
}

TEST_F(ppm_test, unreadable_files_give_reasons)
{
    const std::string ok_raster = pattern_raster(256, 256);
    // A directory can be opened but not read, which gives the "cannot read it" reason rather than
    // "cannot open it".
    mkdir(path("folder.ppm").c_str(), 0755);
    // The reasons are matched as substrings. /dev/zero never ends, so it must be refused for what
    // it is before any header is read.
    const struct {
        std::string file;
        const char *reason;
    } cases[] = {
        {path("missing.ppm"), "cannot open it: No such file or directory"},
        {path("folder.ppm"), "cannot read it: Is a directory"},
        // An endless stream without a line end.
        {"/dev/zero", "it is a device or a pipe, not an image file"},
        {write("empty.ppm", ""), "it is empty"},
        {write("grey.ppm", "P5\n256 256\n255\n", ok_raster), "does not begin with \"P6\""},
        {write("text.ppm", "P3\n1 1\n255\n1 2 3\n"), "does not begin with \"P6\""},
        {write("nosize.ppm", "P6\n# only a comment\n"), "ends before the width"},
        {write("noheight.ppm", "P6\n256"), "ends before the height"},
        {write("nomaxval.ppm", "P6\n256 256\n"), "ends before the maxval"},
        {write("sizeword.ppm", "P6\nwide high\n255\n"), "the width \"wide\" is not a whole"},
        {write("maxval0.ppm", "P6\n256 256\n0\n", ok_raster), "the maxval 0 is not"},
        {write("maxvalbig.ppm", "P6\n256 256\n70000\n", ok_raster), "not a number in 1..65535"},
        {write("maxvalcomment.ppm", "P6\n256 256\n255#\n", ok_raster), "followed by a comment"},
        {write("negative.ppm", "P6\n-256 256\n255\n"), "the width \"-256\" is not"},
        {write("toolong.ppm", "P6\n256 99999999999\n255\n"), "the height \"99999999999\""},
        {write("huge.ppm", "P6\n2000000000 2000000000\n255\n"), "too large"},
    };
    for (const auto &c : cases) {
        std::string error;
        image_ptr image = read_quietly(c.file, &error);
        EXPECT_FALSE(image) << c.file;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.file << ": " << error;
    }
}

TEST_F(ppm_test, textures_need_at_least_256_by_256)
{
    const struct {
        std::string file;
        const char *reason;
    } cases[] = {
        {write("small.ppm", "P6\n128 128\n255\n", pattern_raster(128, 128)),
         "it is 128 x 128 pixels, smaller than the 256 x 256 of a texture"},
        {write("flat.ppm", "P6\n256 255\n255\n", pattern_raster(256, 255)), "256 x 255"},
        {path("missing.ppm"), "cannot open it"},
    };
    // load_ppm_texels needs both sides to be at least 256, so 256 x 255 is refused, and it passes
    // on read_ppm's reasons, such as a missing file.
    for (const auto &c : cases) {
        std::string error;
        texels_ptr texels = load_quietly(c.file, &error);
        EXPECT_FALSE(texels) << c.file;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.file << ": " << error;
    }
}

TEST_F(ppm_test, images_made_by_netpbm)
{
    // If any of the three files cannot be made, the whole test is skipped rather than failed.
    if (!make_with_tool("ppmmake rgb:ff/80/00 256 256", "orange.ppm") ||
        !make_with_tool("ppmmake rgb:ff/80/00 256 256 | pamdepth 65535", "orange16.ppm") ||
        !make_with_tool("ppmmake rgb:10/20/30 4 4 | pnmtopnm -plain", "plain.ppm")) {
        GTEST_SKIP() << "netpbm tools not installed";
    }
    // The 8-bit picture and its 16-bit copy from pamdepth must both give ff/80/00 as 255, 128, 0
    // at opposite corners.
    for (const char *name : {"orange.ppm", "orange16.ppm"}) {
        std::string error;
        texels_ptr texels = load_quietly(path(name), &error);
        ASSERT_TRUE(texels) << name << ": " << error;
        for (const auto &t : {texel(texels, 0, 0), texel(texels, 255, 255)}) {
            EXPECT_EQ(t[0], 255) << name;
            EXPECT_EQ(t[1], 128) << name;
            EXPECT_EQ(t[2], 0) << name;
            EXPECT_EQ(t[3], 255) << name;
        }
    }
    std::string error;
    // The plain-text variant, which pnmtopnm -plain writes, is refused, and its message names P6.
    EXPECT_FALSE(read_quietly(path("plain.ppm"), &error));
    EXPECT_NE(error.find("P6"), std::string::npos);
}

TEST_F(ppm_test, larger_images_made_by_imagemagick_give_their_top_left_corner)
{
    const char *convert = "/usr/bin/convert";
    struct stat st;
    // The test checks for the binary at a fixed path and is skipped if it is not there.
    if (stat(convert, &st) != 0) GTEST_SKIP() << "ImageMagick not installed";
    std::string picture = std::string(convert) +
                          " -size 300x260 gradient:red-blue -fill lime -draw 'point 0,0'"
                          " -draw 'point 255,255' -draw 'point 256,0' -depth ";
    // The same 300 x 260 gradient is written at depth 8 and at depth 16, with lime points at (0,
    // 0) and (255, 255) inside the corner and at (256, 0) just outside it.
    ASSERT_TRUE(make_with_tool(picture + "8 ppm:-", "wide.ppm"));
    ASSERT_TRUE(make_with_tool(picture + "16 ppm:-", "wide16.ppm"));

    // The raster is the end of the file, 3 bytes (6 for 16-bit) a pixel.
    std::string bytes = contents(path("wide.ppm"));
    std::string bytes16 = contents(path("wide16.ppm"));
    // The header's length is not known here, so each raster is taken as the last 300 x 260 x 3 (or
    // x 6) bytes of the file.
    ASSERT_GE(bytes.size(), 300u * 260 * 3);
    ASSERT_GE(bytes16.size(), 300u * 260 * 6);
    const uint8_t *raster =
        reinterpret_cast<const uint8_t *>(bytes.data() + bytes.size() - 300 * 260 * 3);
    const uint8_t *raster16 =
        reinterpret_cast<const uint8_t *>(bytes16.data() + bytes16.size() - 300 * 260 * 6);

    std::string error;
    texels_ptr texels = load_quietly(path("wide.ppm"), &error);
    ASSERT_TRUE(texels) << error;
    texels_ptr texels16 = load_quietly(path("wide16.ppm"), &error);
    ASSERT_TRUE(texels16) << error;
    // k steps through the raster in rows of 300 pixels: every texel must come from the same place
    // in the picture, so the texture is its top-left corner, not a rescaled copy.
    for (int y = 0; y < 256; y += 5) {
        for (int x = 0; x < 256; x += 3) {
            for (int c = 0; c < 3; c++) {
                int k = 3 * (x + 300 * y) + c;
                ASSERT_EQ(texel(texels, x, y)[c], raster[k]) << x << ", " << y;
                // A 16-bit sample is read high byte first and is expected to round to nearest,
                // with 32767 as half of 65535.
                int sample16 = raster16[2 * k] << 8 | raster16[2 * k + 1];
                ASSERT_EQ(texel(texels16, x, y)[c], (sample16 * 255 + 32767) / 65535)
                    << x << ", " << y;
            }
        }
    }
    const uint8_t lime[] = {0, 255, 0};
    for (const auto &t : {texel(texels, 0, 0), texel(texels, 255, 255), texel(texels16, 0, 0)}) {
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(t), 3),
                  std::string(reinterpret_cast<const char *>(lime), 3));
    }
    // Column 256 of the image is not in the texture: row 0 ends with the
    // gradient, not the lime point beside it.
    EXPECT_NE(texel(texels, 255, 0)[1], 255);
}

TEST_F(ppm_test, a_fifo_is_refused_at_once)
{
    // With no writer, opening a FIFO for reading waits for one.  Should the
    // reader wait, a writer comes after two seconds and closes at once, so
    // a wrong answer is a failure, not a hang.
    std::string fifo = path("fifo.ppm");
    // A FIFO with no writer would block a plain open for reading; the loader must refuse it
    // without waiting.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread late_writer([&] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        // A non-blocking open for writing fails at once when no reader has the FIFO open, so once
        // the loader has refused, this thread does nothing. If the loader is waiting, the open and
        // close give it end of file, and the test fails on its result instead of hanging.
        int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
    });
    std::string error;
    texels_ptr texels = load_quietly(fifo, &error);
    // The thread is joined before the checks because it uses fifo by reference.
    late_writer.join();
    EXPECT_FALSE(texels);
    EXPECT_EQ(error, "it is a device or a pipe, not an image file");
}

TEST_F(ppm_test, a_huge_image_costs_only_the_corner_it_gives)
{
    // 30000 x 30000 pixels, 2.7 GB of raster, as a sparse file: only the
    // rows of the top-left 256 x 256 are read, the rest is never touched
    // or held.  The marks are at the corner's edges and just beyond them.
    const int64_t side = 30000;
    // write creates the file with the header alone; the raster's length comes from ftruncate
    // below.
    std::string header = "P6\n30000 30000\n255\n";
    std::string file = write("huge.ppm", header);
    int fd = open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // side is 64-bit so that 30000 x 30000 x 3 does not overflow int. Truncating to this length
    // makes a sparse file whose unwritten bytes read as zero.
    ASSERT_EQ(ftruncate(fd, off_t(header.size() + side * side * 3)), 0);
    const struct {
        int x, y;
        char value;
    } marks[] = {{0, 0, 10},   {255, 0, 20},   {256, 0, 30},
                 {0, 255, 40}, {255, 255, 50}, {0, 256, 60}};
    for (const auto &m : marks) {
        // Each mark is the red sample of pixel (x, y) in rows of 30000 pixels; the marks at (256,
        // 0) and (0, 256) lie just outside the corner that is kept.
        off_t at = off_t(header.size() + 3 * (m.x + side * m.y));
        ASSERT_EQ(pwrite(fd, &m.value, 1, at), 1);
    }
    close(fd);

    std::string error;
    texels_ptr texels = load_quietly(file, &error);
    ASSERT_TRUE(texels) << error;
    EXPECT_EQ(texel(texels, 0, 0)[0], 10);
    EXPECT_EQ(texel(texels, 255, 0)[0], 20);
    EXPECT_EQ(texel(texels, 0, 255)[0], 40);
    EXPECT_EQ(texel(texels, 255, 255)[0], 50);
    // An unmarked texel reads from a hole in the file and so is 0.
    EXPECT_EQ(texel(texels, 1, 1)[0], 0);

    // An image without columns has no raster, however many rows it claims,
    // and costs no time for them.
    std::string empty = write("nocolumns.ppm", "P6\n0 2000000000\n255\n");
    // Zero columns means a raster of zero bytes, so read_ppm accepts the picture and keeps its
    // claimed height, but keeps nothing of it.
    image_ptr image = read_quietly(empty, &error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->height, 2000000000);
    EXPECT_EQ(image->kept_width, 0);
    EXPECT_EQ(image->kept_height, 0);
    EXPECT_FALSE(load_quietly(empty, &error));
    // The texture loader then refuses it on size, with both dimensions in the message.
    EXPECT_EQ(error, "it is 0 x 2000000000 pixels, smaller than the 256 x 256 of a texture");

    // Read whole, it is beyond the limit, which the message states.
    EXPECT_FALSE(read_quietly(file, &error));
    EXPECT_EQ(error,
              "its size 30000 x 30000 is too large to read (the part kept may take at "
              "most 1 GiB)");
}
