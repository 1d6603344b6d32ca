#include "support/XvfbDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace macgtk::test {

namespace {

// iterateUntil's fall-back poll (setIteratePollMs).
int gIteratePollMs = 50;

// A desktop has a window manager, and GDK, when it finds none, asks the server again on every frame whether one
// has come (a round trip per frame). The display announces one the way a window manager does: a check window
// named on the root and on itself. It supports no hint, so GTK still places, raises and focuses windows itself,
// as with no window manager at all.
Display* announceWindowManager() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    const Window root = DefaultRootWindow(display);
    Window check = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
    const Atom supportingCheck = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, check, supportingCheck, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&check), 1);
    const char title[] = "test display";
    XChangeProperty(display, check, name, utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                    sizeof title - 1);
    XChangeProperty(display, root, supported, XA_ATOM, 32, PropModeReplace, nullptr, 0);
    XChangeProperty(display, root, supportingCheck, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&check), 1);
    XSync(display, False);
    // The connection stays open for the display's life: the check window ends with it.
    return display;
}

struct Server {
    pid_t pid = -1;
    bool ready = false;
    std::string why;
    Display* windowManager = nullptr;

    Server(int width, int height) { start(width, height); }
    ~Server() {
        if (windowManager)
            XCloseDisplay(windowManager);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    void start(int width, int height) {
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        int fds[2];
        if (pipe(fds) != 0) {
            why = "no pipe";
            return;
        }
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // A process killed before its exit (a deadline's signal) takes its display with it.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", screen.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            why = "fork failed";
            return;
        }
        // Xvfb writes its display number and a line feed once it accepts clients.
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0)
                continue;
            char c;
            if (read(fds[0], &c, 1) != 1)
                break;
            if (c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            why = "Xvfb did not report a display (is the xvfb package installed?)";
            return;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        // A fixed look: the built-in theme, no animations, settings in memory only.
        setenv("GTK_THEME", "Adwaita", 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
        setenv("GDK_BACKEND", "x11", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        windowManager = announceWindowManager();
        if (!gtk_init_check(nullptr, nullptr)) {
            why = "GTK could not open display :" + number;
            return;
        }
        g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, "gtk-font-name", "DejaVu Sans 10",
                     nullptr);
        ready = true;
    }
};

Server& server(int width, int height) {
    static Server instance(width, height);
    return instance;
}

} // namespace

bool XvfbDisplay::ensure(int width, int height) {
    return server(width, height).ready;
}

const std::string& XvfbDisplay::why() {
    return server(800, 600).why;
}

void setIteratePollMs(int pollMs) {
    gIteratePollMs = pollMs > 0 ? pollMs : 50;
}

namespace {

bool gMeasureChecking = false;
double gCheckingCpu = 0;
thread_local int tCheckingDepth = 0;

double secondsOf(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace

bool iterateUntil(const std::function<bool()>& done, int deadlineMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    // The test's own stretch: everything but GLib's iterations.
    std::optional<ScopedCheckingCpu> checking(std::in_place);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // A short time-out source keeps a blocking iteration from waiting past the deadline.
        bool fired = false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        const guint tick = g_timeout_add(
            static_cast<guint>(std::clamp<long long>(left, 1, gIteratePollMs)),
            [](gpointer flag) {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &fired);
        checking.reset();
        g_main_context_iteration(nullptr, TRUE);
        checking.emplace();
        if (!fired)
            g_source_remove(tick);
    }
    return true;
}

void measureCheckingCpu(bool on) {
    gMeasureChecking = on;
    gCheckingCpu = 0;
}

double checkingCpuSeconds() {
    return gCheckingCpu;
}

ScopedCheckingCpu::ScopedCheckingCpu(Waits waits) : waits_(waits) {
    if (tCheckingDepth++ == 0 && gMeasureChecking)
        start_ = secondsOf(waits_ == Waits::No ? CLOCK_MONOTONIC : CLOCK_THREAD_CPUTIME_ID);
}

ScopedCheckingCpu::~ScopedCheckingCpu() {
    if (--tCheckingDepth == 0 && start_ >= 0)
        gCheckingCpu += secondsOf(waits_ == Waits::No ? CLOCK_MONOTONIC : CLOCK_THREAD_CPUTIME_ID) - start_;
}

} // namespace macgtk::test
