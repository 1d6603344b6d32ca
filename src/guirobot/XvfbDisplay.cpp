#include "guirobot/XvfbDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

namespace macgtk::test {

namespace {

// iterateUntil's fall-back poll (setIteratePollMs).
int gIteratePollMs = 50;

// The words of a small file (none when it cannot be read).
std::istringstream readWords(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return std::istringstream(text.str());
}

// When a process started (field 22 of its stat line), or "" when it is gone or has ended (a zombie).
std::string startTime(pid_t pid) {
    std::string stat;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat);
    const std::size_t close = stat.rfind(')');
    if (pid <= 0 || close == std::string::npos)
        return {};
    std::istringstream fields(stat.substr(close + 2));
    std::string field, state;
    fields >> state;
    if (state == "Z" || state == "X")
        return {};
    // The state is field 3; the start time field 22.
    for (int at = 4; at <= 22 && fields >> field; ++at) {
    }
    return field;
}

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

// The display's access control: a fresh random cookie (MIT-MAGIC-COOKIE-1) in an authority file of mode 0600,
// in a folder of mode 0700 made for this display. The server takes it with -auth; this process's clients (and
// the programs it starts) find it through XAUTHORITY. The one entry holds for any address and display number,
// so it serves the number the server picks. A client without the cookie (another user, whom the folder keeps
// out) is refused.
struct Authority {
    std::string folder, file;

    // What the folder records of its display once the server runs: the keeper's process (its id and start
    // time, so that a later process given the same id is not taken for it) and the display's number.
    static constexpr const char* kRecordName = "display";

    bool make(std::string& why) {
        std::string pattern = (std::filesystem::temp_directory_path() / "rs-display-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            why = "cannot make a private folder for the display's authority: " + std::string(std::strerror(errno));
            return false;
        }
        folder = pattern;
        file = folder + "/Xauthority";
        unsigned char cookie[16];
        if (getrandom(cookie, sizeof cookie, 0) != static_cast<ssize_t>(sizeof cookie)) {
            why = "no random bytes for the display's cookie";
            return false;
        }
        // The file's entry: a family (any), an address and a display number (both empty: any), the
        // protocol's name and the cookie, each a big-endian 16-bit length and the bytes.
        std::string entry = {'\xff', '\xff'};
        auto counted = [&entry](std::string_view bytes) {
            entry += static_cast<char>(bytes.size() >> 8);
            entry += static_cast<char>(bytes.size() & 0xff);
            entry += bytes;
        };
        counted("");
        counted("");
        counted("MIT-MAGIC-COOKIE-1");
        counted(std::string_view(reinterpret_cast<const char*>(cookie), sizeof cookie));
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        const bool written = fd >= 0 && write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
        if (fd >= 0)
            close(fd);
        if (!written)
            why = "cannot write the display's authority file " + file;
        return written;
    }

    void record(pid_t keeper, const std::string& number) const {
        const std::string text = std::to_string(keeper) + " " + startTime(keeper) + " " + number + "\n";
        const int fd =
            open((folder + "/" + kRecordName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        [[maybe_unused]] const ssize_t written = write(fd, text.data(), text.size());
        close(fd);
    }

    void remove() const {
        if (!folder.empty())
            unlink((folder + "/" + kRecordName).c_str());
        if (!file.empty())
            unlink(file.c_str());
        if (!folder.empty())
            rmdir(folder.c_str());
    }
};

// Whether the lock file at path names a process that is running (a server holding its number).
bool lockHeld(const std::string& path) {
    std::string server;
    readWords(path) >> server;
    return !server.empty() && server.find_first_not_of("0123456789") == std::string::npos &&
           !startTime(static_cast<pid_t>(std::stol(server))).empty();
}

// The socket and lock a server that is gone left for its display number. The number is held while they go,
// by the X servers' own rule (a lock file that names a running process), so that a server starting meanwhile
// neither loses its lock nor its socket: a stale lock is first taken aside (and put back should it be a
// running server's after all), then this process's own lock is made, the socket removed, and the lock
// given up. A number that another server holds is left alone: that server replaces the socket itself.
void clearStaleNumber(const std::string& number) {
    const std::string lock = "/tmp/.X" + number + "-lock";
    const std::string socket = "/tmp/.X11-unix/X" + number;
    const std::string mine = std::to_string(getpid());
    struct stat file {};
    if (lockHeld(lock))
        return;
    if (lstat(lock.c_str(), &file) == 0) {
        if (file.st_uid != geteuid())
            return;
        const std::string aside = "/tmp/.X" + number + "-lock.stale-" + mine;
        if (rename(lock.c_str(), aside.c_str()) == 0) {
            const bool held = lockHeld(aside);
            if (held) {
                [[maybe_unused]] const int back = link(aside.c_str(), lock.c_str());
            }
            unlink(aside.c_str());
            if (held)
                return;
        }
    }
    // The lock's form: the process number in ten columns and a line feed.
    const std::string claim = "/tmp/.tX" + number + "-lock.rs-" + mine;
    const int fd = open(claim.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0444);
    if (fd < 0)
        return;
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
    const bool written = write(fd, text, static_cast<std::size_t>(length)) == length;
    close(fd);
    const bool holding = written && link(claim.c_str(), lock.c_str()) == 0;
    unlink(claim.c_str());
    if (!holding)
        return;
    if (lstat(socket.c_str(), &file) == 0 && file.st_uid == geteuid())
        unlink(socket.c_str());
    unlink(lock.c_str());
}

// The folders of this user's displays whose keeper is gone (killed with the whole process group, server and all,
// so that nothing removed them): each goes, and with it the server's socket and lock when no server holds them
// any more. A folder without a record (its display still starting) stays.
void removeStaleDisplays() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ec)) {
        const std::string name = entry.path().filename().string();
        struct stat folder {};
        if (name.rfind("rs-display-", 0) != 0 || lstat(entry.path().c_str(), &folder) != 0 ||
            !S_ISDIR(folder.st_mode) || folder.st_uid != geteuid())
            continue;
        Authority stale;
        stale.folder = entry.path().string();
        stale.file = stale.folder + "/Xauthority";
        std::string keeper, started, number;
        if (!(readWords(stale.folder + "/" + Authority::kRecordName) >> keeper >> started >> number) ||
            number.find_first_not_of("0123456789") != std::string::npos ||
            keeper.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (startTime(static_cast<pid_t>(std::stol(keeper))) == started)
            continue;
        stale.remove();
        clearStaleNumber(number);
    }
}

struct Server {
    pid_t pid = -1; // the keeper's
    bool ready = false;
    std::string why;
    Authority authority;
    Display* windowManager = nullptr;

    Server(int width, int height) { start(width, height); }
    ~Server() {
        if (windowManager)
            XCloseDisplay(windowManager);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        authority.remove();
    }

    void start(int width, int height) {
        removeStaleDisplays();
        if (!authority.make(why)) {
            authority.remove();
            return;
        }
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        int fds[2];
        if (pipe(fds) != 0) {
            why = "no pipe";
            return;
        }
        const std::string fd = std::to_string(fds[1]);
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0)
            keep(parent, fds, fd, screen);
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
        authority.record(pid, number);
        setenv("DISPLAY", (":" + number).c_str(), 1);
        setenv("XAUTHORITY", authority.file.c_str(), 1);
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

    // The forked keeper of the server: starts Xvfb, and when this process ends (its exit, or the kernel's
    // signal when it dies without one) or the server does, ends the server and removes the authority. Only
    // calls that are safe after a fork of a process with threads.
    [[noreturn]] void keep(pid_t parent, const int fds[2], const std::string& fd, const std::string& screen) {
        close(fds[0]);
        sigset_t awaited;
        sigemptyset(&awaited);
        sigaddset(&awaited, SIGTERM);
        sigaddset(&awaited, SIGCHLD);
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        sigaction(SIGTERM, &plain, nullptr);
        sigaction(SIGCHLD, &plain, nullptr);
        sigprocmask(SIG_BLOCK, &awaited, nullptr);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const pid_t keeper = getpid();
        const pid_t xvfb = getppid() == parent ? fork() : -1;
        if (xvfb == 0) {
            sigprocmask(SIG_UNBLOCK, &awaited, nullptr);
            // The keeper's end (were it killed) takes the server with it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != keeper)
                _exit(1);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-auth", authority.file.c_str(),
                   "-screen", "0", screen.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        while (xvfb > 0) {
            const int signal = sigwaitinfo(&awaited, nullptr);
            if (signal == SIGTERM) {
                kill(xvfb, SIGTERM);
                waitpid(xvfb, nullptr, 0);
                break;
            }
            if (signal == SIGCHLD && waitpid(xvfb, nullptr, WNOHANG) == xvfb)
                break;
        }
        authority.remove();
        _exit(0);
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
