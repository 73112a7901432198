#include "tests/support/x_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// One attempt; two servers started at the same moment can pick the same
// display number, and the later one then gives up.
static bool start_once(xvfb_server *server, int width, int height);

bool xvfb_server::start(int width, int height)
{
    for (int attempt = 0; attempt < 5; attempt++) {
        if (start_once(this, width, height)) return true;
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200 * (attempt + 1)));
    }
    return false;
}

bool xvfb_available() { return std::system("command -v Xvfb > /dev/null 2>&1") == 0; }

static bool start_once(xvfb_server *server, int width, int height)
{
    pid_t &pid = server->pid;
    std::string &display = server->display;
    void *&connection = server->connection;
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char number[16] = {};
    ssize_t n = read(fds[0], number, sizeof number - 1);
    close(fds[0]);
    if (n <= 0) return false;
    display = ":" + std::to_string(std::strtol(number, nullptr, 10));
    connection = XOpenDisplay(display.c_str());
    return connection != nullptr;
}

xvfb_server::~xvfb_server()
{
    if (connection) XCloseDisplay(static_cast<Display *>(connection));
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

static Window find_window(Display *x, Window under, const char *class_name)
{
    XClassHint hint;
    if (XGetClassHint(x, under, &hint)) {
        bool match = hint.res_class && std::string(hint.res_class) == class_name;
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (match) return under;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(x, under, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; i++) {
            found = find_window(x, children[i], class_name);
        }
        if (children) XFree(children);
    }
    return found;
}

xvfb_server::window_info xvfb_server::wait_for_window(const char *class_name)
{
    Display *x = static_cast<Display *>(connection);
    window_info info;
    for (int i = 0; i < 200; i++) {
        Window w = find_window(x, DefaultRootWindow(x), class_name);
        XWindowAttributes a;
        if (w && XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable) {
            info.id = w;
            info.width = a.width;
            info.height = a.height;
            info.viewable = true;
            return info;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return info;
}

void xvfb_server::ask_to_close(unsigned long id)
{
    Display *x = static_cast<Display *>(connection);
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = id;
    e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, id, False, NoEventMask, &e);
    XFlush(x);
}
