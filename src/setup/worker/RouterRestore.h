#pragma once
// What a set-up run that did not succeed left of the router, as the run's end knows it: nothing was
// changed on it, it was put back as it was found (reset to its factory settings), or it was not put back
// (the reset failed, or a router set up before keeps what the run gave it). The pages and the terminal
// word a failure, a cancel and a quit by it, and claim nothing they do not know.

#include <string>

enum class RouterRestore {
    Unknown,     // the run succeeded, or its end is not known yet
    Unchanged,   // the run ended before it changed anything on the router
    Restored,    // the router was reset to its factory settings, as it was found
    NotRestored, // the router may keep some of the settings the run gave it
};

// The name the failure's error keeps under VazavevAduroroError::kRouterKey ("unchanged", "restored",
// "not restored"; empty for Unknown), and back (anything else is Unknown).
std::string routerRestoreName(RouterRestore restore);
RouterRestore routerRestoreNamed(const std::string& name);
