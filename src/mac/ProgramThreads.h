#pragma once
// The threads whose owners do not wait for them as they end: a transfer's thread, which keeps its
// transfer alive until its work is done, a helper thread whose owner goes on without it. They are started
// here and joined here, so that none of them outlives the program, and with it none of what a thread
// keeps until it has ended (the thread-local state of the libraries it used, such as a TLS library's):
// - a thread whose work has returned is joined by the next start() (from any thread) or by joinEnded();
// - when the program exits (the exit handler that the first start() registers, so it runs before the
//   exit handlers registered earlier and before the static objects made earlier are destroyed), each
//   thread whose work has not returned is asked to stop by its stop function, the exit waits for the
//   work of those it asked (within the grace), and every thread whose work has returned is joined.
//   A thread at work that has no stop function (one blocked on the terminal or on a process it waits
//   for) is left to the end of the process: waiting for it would only hold up the exit. A forked child
//   that exits has none of these threads and joins none.

#include <chrono>
#include <cstddef>
#include <functional>
#include <thread>

namespace mac {

class ProgramThreads {
public:
    // How long the exit waits, in real time, for the work of the threads it asked to stop.
    static constexpr std::chrono::milliseconds kExitGrace{3000};

    // Runs work on a new thread; the captures of work are released on that thread when work returns.
    // stop (may be null) is called at most once, at the exit while work has not returned, from the thread
    // that ends the program: it must make work return soon, and must not block. Throws std::system_error
    // when no thread can be had. Returns the new thread's id.
    static std::thread::id start(std::function<void()> work, std::function<void()> stop = nullptr);

    // Joins every thread started here whose work has returned (not the calling thread).
    static void joinEnded();

    // Waits until the work of the thread started here with this id has returned, and joins it: for an
    // owner that knows the work is ending (it has said its last word) and must not go on before the
    // thread is gone, such as a program about to exit after its worker's end. False when no such thread
    // is left to join (already joined, never started here, or the calling thread itself).
    static bool join(std::thread::id id);

    // What the exit does: asks the threads at work to stop, waits within grace for the work of those it
    // asked, and joins every thread whose work has returned. True when no thread is left unjoined (but
    // the calling one).
    static bool joinAll(std::chrono::milliseconds grace = kExitGrace);

    // Threads started here and not yet joined.
    static std::size_t count();
};

} // namespace mac
