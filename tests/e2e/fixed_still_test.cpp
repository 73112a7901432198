// A run that ends in a snapshot renders as a capture does: its grid keeps
// its size and its clock steps by a fixed time a frame, so the still does
// not depend on how fast the machine draws.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/png_picture.h"
#include "tests/support/run_program.h"

namespace {

// Keeps every processor busy while it lives.
class processor_hog {
public:
    processor_hog()
    {
        unsigned n = std::thread::hardware_concurrency();
        for (unsigned i = 0; i < (n ? 2 * n : 4); i++) {
            threads_.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!stop_.load(std::memory_order_relaxed)) spin = spin + 1;
            });
        }
    }
    ~processor_hog()
    {
        stop_ = true;
        for (std::thread &t : threads_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

}  // namespace

// The demo, which asks for 25 frames a second, with a ball moved by
// ::ray(time): rendered for 180 frames (more than a second even on two
// cores at some 130 frames a second, so the frame rate is measured at
// least once) alone and with every processor kept
// busy beside it.  A loaded run draws fewer frames a second: chased by the
// frame-rate control its grid would shrink, and on the wall clock its ball
// would stand elsewhere.  Both stills are the same bytes.
TEST(fixed_still, two_snapshots_under_different_load_are_the_same_bytes)
{
    const std::string script = "source {" + std::string(EXAMPLES_DIR) +
                               "/demo/defs.tcl}\n"
                               "set ::ball [rayobj moving -material red -create sphere "
                               "-center 0 -1 -5 -radius 0.5]\n"
                               "rayctl -command {rayedit $::ball -center "
                               "[expr {3 * sin($::ray(time))}] -1 -5}\n";
    std::string dir = make_scene_dir("fixed_still", script);
    const std::vector<std::string> args = {"--headless", "--fill", "cpu",
                                           "--frames",   "180",    "--snapshot"};
    std::vector<std::string> alone = args, loaded = args;
    alone.push_back("alone.png");
    loaded.push_back("loaded.png");
    program_run first = run_raytracer(dir, alone, 120);
    ASSERT_EQ(first.exit_code, 0) << first.err;
    program_run second;
    {
        processor_hog hog;
        second = run_raytracer(dir, loaded, 120);
    }
    ASSERT_EQ(second.exit_code, 0) << second.err;
    // The once-a-second report ran in both.
    EXPECT_NE(first.out.find("WIDTH:256"), std::string::npos) << first.out;
    EXPECT_NE(second.out.find("WIDTH:256"), std::string::npos) << second.out;
    const std::string a = file_bytes(dir + "/alone.png"), b = file_bytes(dir + "/loaded.png");
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "the stills differ";
}
