#pragma once
// The one client of the privileged helper in the process: installs (blesses) the helper when none
// is installed or the bundle carries a newer one, connects to its service, and offers one method
// per remote command. The Wi-Fi relays ("wvt_") run the Wi-Fi tool through the helper.
//
// Commands come from the main thread and the set-up worker through the one connection. A command
// on a connection that is missing or broken answers NO, with empty out-parameters. Every command
// method goes through one call path driven by the command table (HelperCommands.def): the message,
// the log lines, and for the Wi-Fi relays the tool's location. Validations are serialised.

#include <cstdint>
#include <memory>
#include <mutex>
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
    enum class Command : int;
    // What a command came to: the helper's reply (none when nothing was sent or nothing came back)
    // and its success.
    struct Answer {
        std::optional<mac::Value> reply;
        bool ok = false;
    };

    SMJobBlessAppController() = default;

    bool connected();
    void validate();
    bool installHelperTool();
    void createAuthRef();
    bool blessHelperWithLabel(const std::string& label, const std::shared_ptr<mac::Authorization>& auth,
                              std::string* error);
    void showMessage(const std::string& text);

    // The one call path of the command methods: locates the Wi-Fi tool for a relay, sends the
    // command's message, reads "Result" and writes the command's log lines.
    Answer perform(Command command, const std::vector<mac::Value>& arguments = {});
    std::optional<mac::Value> send(const std::string& selector, const std::vector<mac::Value>& arguments);

    // Held for a whole validation: the main thread and the worker may both ask for one.
    std::mutex validation_;
    // Guards the connection and the proxy: a validation may set them while a command is sent.
    std::mutex connectionLock_;
    std::shared_ptr<mac::Authorization> authRef_;
    std::shared_ptr<mac::HelperProxy> proxy_;
    std::shared_ptr<mac::HelperConnection> conn_;
    mac::ObserverToken observer_ = 0;
};
