// The benchmark scripts run as their usage lines say.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;

// frame_bench.sh runs each scene from a folder of its own, so a build
// folder named relative to where it is started must still find the
// program; two measured frames of the uniform plane give a whole row.
TEST(bench_scripts, frame_bench_takes_a_build_folder_relative_to_where_it_starts)
{
    const fs::path root = fs::path(EXAMPLES_DIR).parent_path();
    const fs::path build = fs::path(raytracer_path()).parent_path().parent_path();
    const std::string dir = make_temp_dir("frame_bench");
    const std::string relative = fs::relative(build, dir).string();
    ASSERT_EQ(relative.rfind("..", 0), 0u) << relative;

    program_run run =
        run_program_at("/bin/bash", dir,
                       {(root / "bench/frame_bench.sh").string(), relative, "2", "uniform"}, 240);
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    // Quads, ms per frame and three memory figures at block edge 8 and at
    // edge 1, then the ratio: 1024 quads for the plane at edge 8, 65536 at 1.
    const std::regex row(
        R"(\nuniform +1024 +[0-9.]+ +\d+ +\d+ +\d+ \| +65536 +[0-9.]+ +\d+ +\d+ +\d+ \| [0-9.]+\n)");
    EXPECT_TRUE(std::regex_search(run.out, row)) << run.out;
}

// before_after.sh runs two programs on each scene from folders of their
// own, so programs named relative to where it is started must still run;
// one measured frame each gives every row a figure.
TEST(bench_scripts, before_after_takes_programs_relative_to_where_it_starts)
{
    const fs::path root = fs::path(EXAMPLES_DIR).parent_path();
    const std::string dir = make_temp_dir("before_after");
    const std::string program = fs::relative(raytracer_path(), dir).string();
    ASSERT_EQ(program.rfind("..", 0), 0u) << program;

    program_run run = run_program_at(
        "/bin/bash", dir, {(root / "bench/before_after.sh").string(), program, program, "1"}, 240);
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    // Six rows, each with two times and their ratio.
    const std::regex row(R"(\n[a-z0-9_ (),:-]+ +[0-9.]+ +[0-9.]+ +[0-9.]+(?=\n))");
    int rows = 0;
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), row);
         it != std::sregex_iterator(); ++it) {
        rows++;
    }
    EXPECT_EQ(rows, 6) << run.out;
}

}  // namespace
