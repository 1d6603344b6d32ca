#pragma once
// The one client of the privileged helper in the process: installs (blesses) the helper when none
// is installed or the bundle carries a newer one, connects to its service, and offers one method
// per remote command. The Wi-Fi relays ("wvt_") run the Wi-Fi tool through the helper.
//
// Commands come from the main thread and the set-up worker through the one connection. A command
// on a connection that is missing or broken answers NO, with empty out-parameters.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mac/HelperConnection.h"
#include "mac/NotificationCenter.h"
#include "mac/ServiceManagement.h"
#include "mac/Value.h"
#include "platform/wifi/Wavlet_NetworkInstance.h"

inline constexpr const char* kHelperLabel = "com.tarvolk.didezez.helper";
inline constexpr const char* kHelperMachServiceName = "com.tarvolk.didezez.helper.mach";
inline constexpr const char* kHelperBundleRelativePath = "Contents/Library/LaunchServices/com.tarvolk.didezez.helper";
inline constexpr const char* kApplicationWillTerminateNotification = "NSApplicationWillTerminateNotification";

using Wavlet_NetworkList = std::vector<std::shared_ptr<Wavlet_NetworkInstance>>;

class SMJobBlessAppController : public std::enable_shared_from_this<SMJobBlessAppController> {
public:
    static std::shared_ptr<SMJobBlessAppController> helperAppController();

    ~SMJobBlessAppController();
    SMJobBlessAppController(const SMJobBlessAppController&) = delete;
    SMJobBlessAppController& operator=(const SMJobBlessAppController&) = delete;

    bool isValid() { return isValid(false); }
    // With revalidate, a controller without a connection installs the helper if needed and connects.
    bool isValid(bool revalidate);
    // Gives the singleton up: the next helperAppController() is a fresh, unconnected controller.
    void invalidate();

    // The Wi-Fi tool's path (installed bundle first, then the running one), located once.
    static std::optional<std::string> wvt_BinaryPath();
    static void wvt_ResetBinaryPath();

    bool enableAiportAdapters(bool on);
    bool enableEthernetAdapters(bool on);
    bool refreshEthernetAdapters();
    bool flushDNSCache();
    bool clearARPTable();
    bool removePath(const std::string& path);
    // Modes are permission digits written as a decimal number (775 for rwxrwxr-x); 0 in a copy
    // keeps the modes the copy brings along.
    bool copyPath(const std::string& source, const std::string& destination, int mode);
    bool ensurePathExists(const std::string& folder);
    bool chmodOnFile(const std::string& path, int mode, bool recursively);
    bool dequarantineFolder(const std::string& path);
    bool writeData(const mac::Data& data, const std::string& path, int mode);
    bool writePlist(const mac::Value& dictionary, const std::string& path, int mode);
    // out: service identifiers of PPPoE, L2TP, PPTP and IPSec services; null on failure.
    bool getConflictingPPPServices(mac::Value* outArray);
    bool setService(const std::optional<std::string>& serviceID, bool enabled);
    // out: service identifier to configuration, for services not configured by DHCP; null on failure.
    bool getNonDHCPAdapterConfigurations(mac::Value* outDictionary);
    bool setAdapterConfiguration(const mac::Value& configuration, const std::optional<std::string>& serviceID);
    bool launchCtlWithArguments(const mac::Value& arguments);
    bool launchElevatedTask(const std::optional<std::string>& toolPath, const std::optional<std::string>& workingPath,
                            const mac::Value& arguments, std::string* outStdOut, std::string* outStdError);

    bool wvt_version(std::optional<std::string>* version, std::optional<std::string>* minimumOS);
    bool wvt_didezezWithSSID(const std::string& ssid, const std::optional<std::string>& password);
    bool wvt_disconnect();
    bool wvt_getCurrentNetwork(std::shared_ptr<Wavlet_NetworkInstance>* out);
    bool wvt_scanWithSSID(const std::optional<std::string>& ssid, std::optional<Wavlet_NetworkList>* toArray,
                          bool refreshOnEmptyList = false);
    bool wvt_getArrayOfSavedProfiles(mac::Value* outArray);
    bool wvt_saveProfileWithSSID(const std::string& ssid, const std::optional<std::string>& wifiType,
                                 const std::optional<std::string>& password, std::uint16_t index);
    bool wvt_removeSavedProfileWithSSID(const std::string& ssid);
    bool wvt_removeSavedProfileAtIndex(std::uint16_t index);
    bool wvt_getStatusOfExists(bool* exists, bool* active, bool* power, std::optional<std::string>* adapterIP,
                               std::optional<std::string>* routerIP);
    bool wvt_setPower(bool on);
    bool wvt_getJoinModeFallback(std::optional<std::string>* mode);
    bool wvt_setJoinModeFallback(const std::string& mode);
    bool wvt_refresh();

private:
    SMJobBlessAppController() = default;

    void validate();
    bool installHelperTool();
    void createAuthRef();
    bool blessHelperWithLabel(const std::string& label, const std::shared_ptr<mac::Authorization>& auth,
                              std::string* error);
    void showMessage(const std::string& text);

    std::optional<mac::Value> send(const std::string& selector, const std::vector<mac::Value>& arguments = {});
    // A relay: nothing is sent (and NO answered) while the Wi-Fi tool is not located.
    bool relay(const char* localSelector, const std::string& remoteSelector, const std::vector<mac::Value>& arguments,
               std::optional<mac::Value>* reply);
    // A relay that logs its reply, and its failure.
    bool relayCommand(const char* localSelector, const std::string& remoteSelector,
                      const std::vector<mac::Value>& arguments, std::optional<mac::Value>* reply);

    std::shared_ptr<mac::Authorization> _authRef;
    std::shared_ptr<mac::HelperProxy> _proxy;
    std::shared_ptr<mac::HelperConnection> _conn;
    mac::ObserverToken observer_ = 0;
};
