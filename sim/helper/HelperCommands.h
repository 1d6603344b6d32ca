#pragma once
// The privileged helper's commands. Each takes the message's arguments and answers the reply
// dictionary ("Result" plus the command's members; "Error" says why a command was refused).
// The helper runs as the user, acts only inside the platform root, changes the host only in the
// world state, and runs only allow-listed tools with argument vectors.

#include <filesystem>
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

// Answers the reply to one message (a text for GetName, a dictionary otherwise). Records the
// command in the journal, with secrets and file contents left out.
mac::Value handleMessage(const std::string& selector, const Arguments& arguments);

// Shared by the command files.
mac::Value success(mac::Dictionary members = {});
mac::Value failure(const std::string& why);

// A client path mapped into the root; refuses what is not an absolute text, what escapes the
// root, and the root's own state folder (the world's books are not the client's to edit).
std::optional<std::filesystem::path> mapClientPath(const mac::Value& path, std::string* why,
                                                   bool allowRootItself = false);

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
mac::Value relayToWifiTool(const std::string& selector, const Arguments& a);
bool isWifiRelay(const std::string& selector);

} // namespace helper
