/*
 * Blocks SIGINT and SIGTERM in the calling thread and later collects them by waiting, so neither
 * needs a handler.
 */
#include "serve/StopSignals.h"

#include <cerrno>
#include <pthread.h>
#include <signal.h>
#include <time.h>

namespace simserve {

namespace {

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

void blockStopSignals() {
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int waitForStopSignal(bool (*stillWanted)()) {
    const sigset_t set = stopSignals();
    if (!stillWanted) {
        int signal = 0;
        sigwait(&set, &signal);
        return signal;
    }
    const timespec quarter{0, 250 * 1000 * 1000};
    for (;;) {
        const int signal = sigtimedwait(&set, nullptr, &quarter);
        if (signal > 0)
            return signal;
        // EAGAIN means the quarter second ran out. Any other failure, such as EINTR, goes back to
        // waiting without asking.
        if (errno == EAGAIN && !stillWanted())
            return 0;
    }
}

} // namespace simserve
