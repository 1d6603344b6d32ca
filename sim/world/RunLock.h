#pragma once
// Whether the run that started a program still lives. ./run holds a lock on a file (a flock) from before it lays
// out the world until it ends, and its guard until everything the run started has ended; it names that file to the
// simulators and to Setup (which hands it on to the helper) in RS_RUN_LOCK. A program started so ends by itself
// once no process holds the lock: the run and its guard are both gone (killed), and nobody is left to end it.

#include <string>

namespace sim {

// The lock file named in RS_RUN_LOCK, or empty when no run started this program.
std::string runLockFile();

// Whether some process holds a lock on the file: a shared lock taken without waiting fails. The probe's own lock is
// let go at once. A file that cannot be opened is held by nobody.
bool lockHeld(const std::string& file);

// Whether the run that started this program still lives: true when no run started it.
bool startingRunLives();

} // namespace sim
