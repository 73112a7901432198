#include "tests/support/x_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// One attempt on one display number: starts the server and waits up to
// 10 s until a client can connect.  Fails when the number is taken (the
// server then exits at once) or the server does not come up.
static bool start_once(xvfb_server *server, int number, int width, int height);

// Windows come and go while the tests walk the window tree (a program
// ending closes its windows): a request about a window that no longer
// exists fails, and the walk goes on, instead of Xlib's default of ending
// the test process.
static int ignore_x_error(Display *, XErrorEvent *) { return 0; }

bool xvfb_server::start(int width, int height)
{
    // Numbers from a range no desktop uses, different for each test
    // process, so tests running side by side rarely collide; a taken
    // number is simply skipped.
    int number = 200 + static_cast<int>(getpid() % 500) * 3;
    for (int attempt = 0; attempt < 8; attempt++, number++) {
        std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        if (access(lock.c_str(), F_OK) == 0) continue;
        if (start_once(this, number, width, height)) return true;
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    return false;
}

bool xvfb_available() { return std::system("command -v Xvfb > /dev/null 2>&1") == 0; }

static bool start_once(xvfb_server *server, int number, int width, int height)
{
    server->display = ":" + std::to_string(number);
    pid_t test_process = getpid();
    server->pid = fork();
    if (server->pid == 0) {
        // The server ends with the test, even one that crashed or was
        // killed at its time limit, instead of holding the output pipe of
        // whatever ran the tests open.  SIGTERM, so that it removes its
        // lock file as it goes; the check closes the window in which the
        // test ended before the request took effect.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != test_process) _exit(127);
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        execlp("Xvfb", "Xvfb", server->display.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
               "tcp", static_cast<char *>(nullptr));
        _exit(127);
    }
    if (server->pid < 0) return false;
    for (int i = 0; i < 200; i++) {
        if (waitpid(server->pid, nullptr, WNOHANG) == server->pid) {
            server->pid = -1;  // it gave up: the number was taken
            return false;
        }
        XSetErrorHandler(ignore_x_error);
        server->connection = XOpenDisplay(server->display.c_str());
        // Connected, and to our own server: it is still running.
        if (server->connection && waitpid(server->pid, nullptr, WNOHANG) == 0) return true;
        if (server->connection) {
            XCloseDisplay(static_cast<Display *>(server->connection));
            server->connection = nullptr;
            server->pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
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

bool xvfb_server::viewable_now(const char *class_name)
{
    Display *x = static_cast<Display *>(connection);
    Window w = find_window(x, DefaultRootWindow(x), class_name);
    XWindowAttributes a;
    return w && XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable;
}

std::string xvfb_server::title(unsigned long id)
{
    Display *x = static_cast<Display *>(connection);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string text;
    if (XGetWindowProperty(x, id, XInternAtom(x, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(x, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        text.assign(reinterpret_cast<char *>(data), count);
    }
    if (data) XFree(data);
    return text;
}

picture xvfb_server::grab(unsigned long id)
{
    Display *x = static_cast<Display *>(connection);
    picture p;
    XWindowAttributes a;
    if (!XGetWindowAttributes(x, id, &a)) return p;
    XImage *image = XGetImage(x, id, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return p;
    p.width = a.width;
    p.height = a.height;
    p.rgb.resize(size_t(a.width) * a.height * 3);
    for (int y = 0; y < a.height; y++) {
        for (int xx = 0; xx < a.width; xx++) {
            unsigned long pixel = XGetPixel(image, xx, y);
            uint8_t *out = &p.rgb[3 * (size_t(y) * a.width + xx)];
            out[0] = uint8_t(pixel >> 16);
            out[1] = uint8_t(pixel >> 8);
            out[2] = uint8_t(pixel);
        }
    }
    XDestroyImage(image);
    return p;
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
