#pragma once
// The router client's process-wide state, shared by its two halves. Read and write it only while
// holding HotSpotCPPClient::GetClientLock().

#include <optional>
#include <string>
#include <vector>

namespace HotSpotClient::detail {

struct ClientState {
    // The last good GetDeviceSettings answer: its SOAPActions in answer order and its model name.
    bool cached = false;
    std::vector<std::wstring> actions;
    std::string modelName;
    // Dotted IPv4 texts.
    std::optional<std::string> cachedAddress;         // the router NewHotSpotClient uses
    std::optional<std::string> lastDiscoveredAddress; // set by a fresh discovery only
    std::optional<std::string> unconfirmedAddress;    // matched, but its serial number could not be read
};

ClientState& clientState();

} // namespace HotSpotClient::detail
