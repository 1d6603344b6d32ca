#pragma once
// The captive-network private framework's "__CNSetSupportedSSIDs". There is no such framework here:
// every list handed over is recorded in the journal (kind "CaptiveNetworkSupportedSSIDs", member
// "SSIDs", the texts in order), so what the system would have been told can be seen.

#include <string>
#include <vector>

namespace mac {

inline constexpr const char* kCaptiveNetworkJournalKind = "CaptiveNetworkSupportedSSIDs";

class CaptiveNetwork {
public:
    // Always succeeds.
    static bool setSupportedSSIDs(const std::vector<std::string>& ssids);
};

} // namespace mac
