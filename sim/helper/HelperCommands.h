#pragma once
// The privileged helper's commands. Each takes the message's arguments and answers the reply
// dictionary ("Result" plus the command's members; "Error" says why a command was refused).
// The helper acts only inside the platform root (every file reached beneath a descriptor of it,
// HelperTree.h), changes the host only in the world state, and runs only allow-listed tools: its
// own built-in copy, move and unpack, and the project's stand-in programs, never a file a client
// could have written.

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "mac/Value.h"

namespace helper {

inline constexpr const char* kHelperLabel = "com.tarvolk.didezez.helper";
inline constexpr const char* kHelperServiceName = "com.tarvolk.didezez.helper.mach";
inline constexpr const char* kWifiToolName = "DeruDediza";

using Arguments = std::vector<mac::Value>;

class WifiToolServer;
struct SignedWifiTool;

// What one client connection has established; it ends with the connection.
struct Session {
    // The client's process (-1 when unknown): its own bundle may hold the Wi-Fi tool.
    pid_t peer = -1;
    // The Wi-Fi tool this client's relays run (SignedTool.h), looked at again at each use.
    std::shared_ptr<SignedWifiTool> wifiTool;
    // The Wi-Fi tool process that answers this client's relays (WifiToolServer.h).
    std::shared_ptr<WifiToolServer> wifiToolServer;
};

// Answers the reply to one message (a text for GetName, a dictionary otherwise). Records the
// command in the journal, with secrets and file contents left out.
mac::Value handleMessage(Session& session, const std::string& selector, const Arguments& arguments);

// Shared by the command files.
mac::Value success(mac::Dictionary members = {});
mac::Value failure(const std::string& why);

// Permission digits written as a decimal number (775 for rwxrwxr-x), as a number or a text.
struct ModeArgument {
    bool valid = false;
    std::optional<mode_t> mode; // nothing: leave the mode as it is (the value 0)
};
ModeArgument parseModeDigits(const mac::Value& value);

mac::Value removePath(const Arguments& a);
mac::Value copyPath(const Arguments& a);
mac::Value ensurePath(const Arguments& a);
mac::Value changeFileModes(const Arguments& a);
mac::Value dequarantineFolder(const Arguments& a);
mac::Value writeData(const Arguments& a);
mac::Value writePlistDictionary(const Arguments& a);

mac::Value enableAirportAdapters(const Arguments& a);
mac::Value enableEthernetAdapters(const Arguments& a);
mac::Value refreshEthernetAdapters(const Arguments& a);
mac::Value flushDNSCache(const Arguments& a);
mac::Value clearARPTable(const Arguments& a);
mac::Value getServiceList(const Arguments& a);
mac::Value enableSpecificAdapter(const Arguments& a);
mac::Value getAdapterConfigurations(const Arguments& a);
mac::Value setAdapterConfiguration(const Arguments& a);

mac::Value launchElevatedTask(const Arguments& a);
// A Wi-Fi relay: selector to the tool's command line.
mac::Value relayToWifiTool(Session& session, const std::string& selector, const Arguments& a);
bool isWifiRelay(const std::string& selector);

} // namespace helper
