#pragma once
// Whether the simulated Mac reaches the Internet, for the Internet-check page. This is the one place
// that decides it: the computer's primary route (the dynamic store's global IPv4 router, computed from
// the "Network" world state) must go through a simulated router whose Internet is up (the "Internet"
// world state the router simulator keeps). Read afresh for every request, so it follows the world live.

#include <string>

#include "mac/Value.h"

namespace simmaker {

struct InternetVerdict {
    bool online = false;
    std::string router; // the primary route's router address, empty when there is none
    std::string reason; // why not, for the journal
};

// checkSection: the "InternetCheck" member of the "Maker" section; its "Online" (a boolean) overrides
// the route.
InternetVerdict judgeInternet(const mac::Value& checkSection);

} // namespace simmaker
