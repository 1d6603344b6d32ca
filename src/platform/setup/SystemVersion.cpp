/*
 * Passes on the host's system version, with an empty text becoming no value.
 */
#include "platform/setup/SystemVersion.h"

#include "mac/Host.h"

std::optional<std::string> GetSystemProductVersion() {
    std::string version = mac::Host::systemVersion();
    if (version.empty())
        return std::nullopt;
    return version;
}
