/*
 * Runs the built raytracer, or another binary, as a child process in a scene folder and collects
 * what it wrote. Every run goes through run_binary: it forks, points the child's standard output
 * and error at dir/.stdout and dir/.stderr, optionally feeds standard input from a pipe through
 * converse, then polls until the child ends or the deadline passes, killing the child's process
 * group at time-out. The finished run's output is read from those files once the child has ended;
 * output_so_far and converse read them while it still runs. The P6 reader and the pixel
 * comparisons work on the picture type shared with the PNG helpers.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char **environ;

// RAYTRACER_BIN is a macro the build has to define.
std::string raytracer_path() { return RAYTRACER_BIN; }

std::string make_temp_dir(const std::string &tag)
{
    const char *base = std::getenv("TMPDIR");
    // mkdtemp rewrites the six X's in place, so it gets a writable copy of the pattern.
    std::string pattern = std::string(base ? base : "/tmp") + "/rt-" + tag + "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        std::perror("mkdtemp");
        // A test cannot go on without its folder, so a failure ends the whole process.
        std::abort();
    }
    return buf.data();
}

void write_file(const std::string &path, const std::string &text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
}

std::string make_scene_dir(const std::string &tag, const std::string &script)
{
    std::string dir = make_temp_dir(tag);
    write_file(dir + "/defs.tcl", script);
    return dir;
}

static std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The defaults for during and steps live on this declaration; the definition below must not repeat
// them.
static program_run run_binary(const std::string &bin, const std::string &dir,
                              const std::vector<std::string> &args, int timeout_seconds,
                              const std::vector<std::string> &extra_env,
                              const std::function<void(pid_t)> &during = nullptr,
                              const std::vector<input_step> *steps = nullptr);

program_run run_raytracer(const std::string &dir, const std::vector<std::string> &args,
                          int timeout_seconds, const std::vector<std::string> &extra_env)
{
    return run_binary(raytracer_path(), dir, args, timeout_seconds, extra_env);
}

program_run run_raytracer_during(const std::string &dir, const std::vector<std::string> &args,
                                 const std::function<void(pid_t)> &during, int timeout_seconds,
                                 const std::vector<std::string> &extra_env)
{
    return run_binary(raytracer_path(), dir, args, timeout_seconds, extra_env, during);
}

std::string output_so_far(const std::string &dir) { return slurp(dir + "/.stdout"); }

program_run run_program_at(const std::string &binary, const std::string &dir,
                           const std::vector<std::string> &args, int timeout_seconds)
{
    return run_binary(binary, dir, args, timeout_seconds, {});
}

program_run run_raytracer_with_input(const std::string &dir, const std::vector<std::string> &args,
                                     const std::vector<input_step> &steps, int timeout_seconds)
{
    return run_binary(raytracer_path(), dir, args, timeout_seconds, {}, nullptr, &steps);
}

// Takes the steps of a conversation: waits for each one's text in the
// output file, then writes its input.  Returns at the deadline, or when
// the program has ended (returning 1 with its status in *status).
static int converse(pid_t pid, int to_program, const std::string &out_path,
                    const std::vector<input_step> &steps,
                    std::chrono::steady_clock::time_point deadline, int *status)
{
    for (const input_step &step : steps) {
        // The whole file is read again on each poll, so text printed before this step began, even
        // text an earlier step waited for, satisfies it at once.
        while (slurp(out_path).find(step.wait_for) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return 0;
            // When this reaps the child, the caller must not wait for it again, which is why 1 is
            // returned with the status filled in.
            if (waitpid(pid, status, WNOHANG) == pid) return 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const char *text = step.input.data();
        size_t left = step.input.size();
        // write may take fewer bytes than asked, so the loop goes on until all are in the pipe,
        // giving up on an error.
        while (left > 0) {
            ssize_t n = write(to_program, text, left);
            if (n <= 0) return 0;
            text += n;
            left -= size_t(n);
        }
    }
    // Every step written with the program still running; the caller closes the pipe and waits.
    return 0;
}

static program_run run_binary(const std::string &bin, const std::string &dir,
                              const std::vector<std::string> &args, int timeout_seconds,
                              const std::vector<std::string> &extra_env,
                              const std::function<void(pid_t)> &during,
                              const std::vector<input_step> *steps)
{
    std::string out_path = dir + "/.stdout", err_path = dir + "/.stderr";
    int input_pipe[2] = {-1, -1};
    // Made before the fork so both processes hold both ends.
    if (steps && pipe(input_pipe) != 0) std::abort();
    pid_t test_process = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // The program dies with the test: a test that crashes or is killed
        // at its time limit must not leave it running, holding the output
        // pipe of whatever ran the tests open.  The check after the call
        // closes the window in which the test ended before it took effect.
        // Its own process group lets the time limit below end whatever the
        // program started as well.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != test_process) _exit(127);
        if (chdir(dir.c_str()) != 0) _exit(127);
        // Without steps standard input is /dev/null, so a program that reads it sees end of file
        // at once.
        int in = steps ? input_pipe[0] : open("/dev/null", O_RDONLY);
        // The child drops its copy of the write end so that its input reaches end of file once the
        // test closes its own.
        if (steps) close(input_pipe[1]);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (const auto &e : extra_env) {
            // An entry "-NAME" removes NAME; any other goes to putenv, which uses the string
            // itself, and the string lasts until execv replaces the process.
            if (e[0] == '-') {
                unsetenv(e.c_str() + 1);
            } else {
                putenv(const_cast<char *>(e.c_str()));
            }
        }
        // Keep the software GL on one core, as the benchmarks do.
        setenv("LP_NUM_THREADS", "0", 0);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(bin.c_str()));
        for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        // RT_TEST_FILL=gl or cpu runs every test's program on that fill
        // path, unless the test chose one itself.
        const char *fill = std::getenv("RT_TEST_FILL");
        std::string fill_option = "--fill";
        // Only the raytracer gets the option, and only when args hold no "--fill" of their own;
        // the value is the environment's own string, which lasts until execv.
        if (fill && *fill && bin == raytracer_path() &&
            std::find(args.begin(), args.end(), fill_option) == args.end()) {
            argv.push_back(const_cast<char *>(fill_option.c_str()));
            argv.push_back(const_cast<char *>(fill));
        }
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        // Reached only when execv fails; _exit runs none of the test process's exit handlers or
        // stream flushes in the child.
        _exit(127);
    }
    // Set on both sides of the fork, so the group exists before either
    // side goes on.
    setpgid(pid, pid);
    // exit_code stays -1 unless the child exited normally.
    program_run run = {-1, 0, "", ""};
    if (during) during(pid);
    // The deadline starts after during returns, so time spent in during is not counted.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    int status = 0;
    int ended = 0;
    if (steps) {
        // The parent keeps only the write end, so a write fails with EPIPE rather than blocking
        // forever once the child has gone.
        close(input_pipe[0]);
        // A program that ended early must not kill the test with SIGPIPE.
        signal(SIGPIPE, SIG_IGN);
        ended = converse(pid, input_pipe[1], out_path, *steps, deadline, &status);
        // Closing the write end gives the program end of file on its input before the wait below.
        close(input_pipe[1]);
    }
    while (!ended) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            // kill(-pid) signals the whole group made above; if that fails, the child alone is
            // killed.
            if (kill(-pid, SIGKILL) != 0) kill(pid, SIGKILL);
            // A blocking wait, so the killed child is reaped and its status read; the run then
            // reports signal SIGKILL and exit_code -1.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    // Read only once the child has ended, so the files hold everything it wrote.
    run.out = slurp(out_path);
    run.err = slurp(err_path);
    return run;
}

std::string solid_ppm(int r, int g, int b)
{
    std::string raster;
    raster.reserve(256 * 256 * 3);
    for (int k = 0; k < 256 * 256; k++) {
        raster += static_cast<char>(r);
        raster += static_cast<char>(g);
        raster += static_cast<char>(b);
    }
    return "P6\n256 256\n255\n" + raster;
}

picture read_picture(const std::string &path)
{
    picture p;
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    f >> magic >> w >> h >> maxval;
    if (magic != "P6" || w <= 0 || h <= 0 || maxval != 255) return p;
    // Skips the single whitespace byte after maxval; the raster starts at the next byte.
    f.get();
    p.rgb.resize(size_t(w) * h * 3);
    f.read(reinterpret_cast<char *>(p.rgb.data()), p.rgb.size());
    // A short raster gives an empty picture rather than a partly filled one.
    if (!f) return picture{};
    p.width = w;
    p.height = h;
    return p;
}

double share_within(const picture &a, const picture &b, int levels)
{
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 0;
    size_t close = 0, pixels = a.rgb.size() / 3;
    for (size_t i = 0; i < pixels; i++) {
        // worst is the largest channel difference: (10,20,30) against (12,20,25) has worst 5,
        // close for levels 5 but not for 4.
        int worst = 0;
        for (int c = 0; c < 3; c++) {
            worst = std::max(worst, std::abs(int(a.rgb[3 * i + c]) - int(b.rgb[3 * i + c])));
        }
        if (worst <= levels) close++;
    }
    return double(close) / double(pixels);
}

double share_darker(const picture &a, const picture &b, int levels)
{
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 1;
    size_t darker = 0, pixels = a.rgb.size() / 3;
    for (size_t i = 0; i < pixels; i++) {
        for (int c = 0; c < 3; c++) {
            // A pixel counts once, at the first channel where b is brighter than a by more than
            // levels: b 100 against a 90 counts for levels 5.
            if (int(b.rgb[3 * i + c]) - int(a.rgb[3 * i + c]) > levels) {
                darker++;
                break;
            }
        }
    }
    return double(darker) / double(pixels);
}

picture render_frames(const std::string &dir, int frames, std::string *out)
{
    // The default 60-second limit applies; shot.ppm lands in dir because the program runs there.
    program_run run = run_raytracer(
        dir, {"--headless", "--frames", std::to_string(frames), "--snapshot", "shot.ppm"});
    // A non-failing check: the test goes on and the picture is still read, coming back empty when
    // no shot.ppm was written.
    EXPECT_EQ(run.exit_code, 0) << run.err;
    if (out) *out = run.out;
    return read_picture(dir + "/shot.ppm");
}
