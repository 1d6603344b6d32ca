#pragma once
// How a simulator program waits to be stopped: SIGINT and SIGTERM are blocked before any server
// thread exists (threads inherit the mask), so only the main thread's wait sees them.

namespace simserve {

// Call first in main, before starting servers.
void blockStopSignals();
// Returns the signal once SIGINT or SIGTERM arrives.
int waitForStopSignal();

} // namespace simserve
