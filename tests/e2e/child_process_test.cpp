// The programs the tests start end with the test that started them, also
// when that test crashes or is killed at its time limit: otherwise they
// run on as orphans and hold the output pipe of the test runner open, and
// the whole run hangs.  Each case forks a stand-in for a test process,
// lets it start the program, kills it as a crash would end it, and waits
// for the program to end.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/run_program.h"
#include "tests/support/x_display.h"

namespace {

// Whether the process is gone or a zombie nobody has reaped yet.
bool ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z' ||
           text[close + 2] == 'X';
}

// Whether the process runs the raytracer's binary yet.
bool running_raytracer(pid_t pid)
{
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::string first;
    std::getline(cmdline, first, '\0');
    return first == raytracer_path();
}

// Forks a stand-in test process that runs start(report), where report
// sends the started program's pid back; kills the stand-in with SIGKILL
// once the pid has come, and returns the pid (0 when none came).
pid_t start_and_kill_parent(const std::function<void(const std::function<void(pid_t)> &)> &start)
{
    int channel[2];
    if (pipe(channel) != 0) return 0;
    pid_t stand_in = fork();
    if (stand_in == 0) {
        close(channel[0]);
        start([&](pid_t program) {
            if (write(channel[1], &program, sizeof program) != sizeof program) _exit(1);
            pause();
        });
        _exit(0);
    }
    close(channel[1]);
    pid_t program = 0;
    if (read(channel[0], &program, sizeof program) != sizeof program) program = 0;
    close(channel[0]);
    kill(stand_in, SIGKILL);
    waitpid(stand_in, nullptr, 0);
    return program;
}

// Waits up to 10 s for the program to end; kills it when it does not, so
// that a failing case leaves nothing behind.
bool ends_by_itself(pid_t program)
{
    for (int i = 0; i < 500; i++) {
        if (ended(program)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(program, SIGKILL);
    return false;
}

TEST(child_processes, the_raytracer_ends_with_a_killed_test)
{
    std::string dir = make_scene_dir("orphan", "rayctl -force_fps 10\n");
    pid_t program = start_and_kill_parent([&](const std::function<void(pid_t)> &report) {
        run_raytracer_during(
            dir, {"--headless"},
            [&](pid_t pid) {
                // Reported once the program runs, not the copy of the test
                // that is about to start it.
                for (int i = 0; i < 250 && !running_raytracer(pid); i++) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                report(pid);
            },
            600);
    });
    ASSERT_GT(program, 0);
    EXPECT_TRUE(ends_by_itself(program));
}

TEST(child_processes, the_x_server_ends_with_a_killed_test)
{
    if (!xvfb_available()) GTEST_SKIP() << "Xvfb is not installed";
    pid_t server = start_and_kill_parent([&](const std::function<void(pid_t)> &report) {
        xvfb_server x;
        if (!x.start(64, 64)) _exit(1);
        report(x.pid);
    });
    ASSERT_GT(server, 0);
    EXPECT_TRUE(ends_by_itself(server));
}

}  // namespace
