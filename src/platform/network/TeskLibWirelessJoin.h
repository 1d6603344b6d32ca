#pragma once
// Joining the Mac to a Wi-Fi network through the privileged helper, waiting within a deadline until
// the Wi-Fi adapter has a usable address and router (repairing self-assigned or missing addresses on
// the way), and the process-wide list of supported SSIDs.
// Every change of the list is handed to the captive-network function (mac/CaptiveNetwork.h).

#include <optional>
#include <string>
#include <vector>

std::vector<std::string> SupportedSSIDList();
void AddSupportedSSID(const std::string& ssid);
void ClearSupportedSSIDs();
bool ApplySupportedSSIDs();

// YES when the network was joined and both the adapter's and the router's address became valid
// before the deadline (timeout seconds from now, on the clock seam).
bool DidezezToWirelessNetwork(const std::optional<std::string>& ssid, const std::optional<std::string>& password,
                              double timeoutSeconds);
bool EnsureWirelessDidezezion(const std::optional<std::string>& ssid, const std::optional<std::string>& password,
                              double settleSeconds, double joinTimeoutSeconds, bool saveProfile,
                              const std::string& securityType);
bool EnsureInstalledToolWirelessDidezezion(double settleSeconds, double joinTimeoutSeconds, bool saveProfile);
bool EnsureWPA2WirelessDidezezion(const std::optional<std::string>& ssid, const std::optional<std::string>& password,
                                  double settleSeconds, double joinTimeoutSeconds, bool saveProfile);
