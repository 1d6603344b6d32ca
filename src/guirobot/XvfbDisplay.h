#pragma once
// A private X display for the GUI tests of one test process: its own Xvfb (no TCP, chosen by -displayfd) that
// only clients with its random cookie may use (XAUTHORITY names the 0600 file, in a 0700 folder of its own),
// DISPLAY pointed at it, GTK initialised with a fixed theme and no animations. A keeper process ends the server
// and removes the cookie's folder when this process exits, or dies without its exit.

#include <sys/types.h>

#include <functional>
#include <string>

namespace macgtk::test {

class XvfbDisplay {
public:
    // Starts the display once per process, of the size the first call asks for; false (with why()) when
    // Xvfb could not start.
    static bool ensure(int width = 800, int height = 600);
    static const std::string& why();
};

// Iterates GLib until done() holds; false after deadlineMs of real time (generous: the machine may be loaded).
// done() is asked after every iteration, and at least every pollMs when nothing wakes the loop.
bool iterateUntil(const std::function<bool()>& done, int deadlineMs = 60000);

// The pollMs of iterateUntil: 50 unless set. A run that only waits for the loop's own events (one measuring the
// program's CPU) sets it longer, so that the waiting costs no wake-ups of its own.
void setIteratePollMs(int pollMs);

// The test's own CPU on the main thread, for a run that measures the program's: iterateUntil's conditions and its
// own time-outs (everything it does between GLib's iterations), and the GUI robot's look at the element tree and
// its keys. Counted only while measuring is on; a look inside another counts once. What cannot block is timed by
// the monotonic clock (no system call); what waits for the X server (a key sent) by the thread's CPU clock.
void measureCheckingCpu(bool on);
double checkingCpuSeconds();
class ScopedCheckingCpu {
public:
    enum class Waits { No, OnTheServer };
    explicit ScopedCheckingCpu(Waits waits = Waits::No);
    ~ScopedCheckingCpu();
    ScopedCheckingCpu(const ScopedCheckingCpu&) = delete;
    ScopedCheckingCpu& operator=(const ScopedCheckingCpu&) = delete;

private:
    Waits waits_;
    double start_ = -1;
};

} // namespace macgtk::test
