#pragma once
// How a simulator program waits to be stopped: SIGINT and SIGTERM are blocked before any server
// thread exists (threads inherit the mask), so only the main thread's wait sees them.

namespace simserve {

// Call first in main, before starting servers.
void blockStopSignals();
// Returns the signal once SIGINT or SIGTERM arrives. With a question, it is also asked every quarter of a second
// of real time whether the program is still wanted; once it says no, the wait returns 0.
int waitForStopSignal(bool (*stillWanted)() = nullptr);

} // namespace simserve
