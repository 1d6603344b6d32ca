/*
 * Copies the SSIDs into one array value and journals it; an empty input still records an empty
 * array.
 */
#include "mac/CaptiveNetwork.h"

#include "mac/Journal.h"

namespace mac {

bool CaptiveNetwork::setSupportedSSIDs(const std::vector<std::string>& ssids) {
    Value list(Array{});
    for (const auto& ssid : ssids)
        list.append(ssid);
    Journal::record(kCaptiveNetworkJournalKind, Value::dictionary({{"SSIDs", list}}));
    return true;
}

} // namespace mac
