/*
 * Opens the router's web page, first asking the router to exempt this Mac's hardware address from
 * the page's login. The exemption is an extra: it is skipped without a matching adapter, a
 * hardware address, a password or a router address that parses, and its result is not looked at.
 * The page opens in all these cases; only a missing or empty router address prevents it.
 */
#include "engine/EngineSettings.h"
#include "engine/HotSpotClient.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekDevice.h"
#include "mac/Format.h"
#include "mac/Workspace.h"
#include "platform/network/TeskLibAdapterInfo.h"

namespace {

constexpr std::int32_t kExemptionDuration = 10;

} // namespace

void LaunchHotspotAdminPage(const std::optional<std::string>& adminPassword,
                            const std::optional<std::string>& routerAddress) {
    if (!routerAddress || routerAddress->empty())
        return;

    TeskLibAdapterInfoRef adapter;
    for (const TeskLibAdapterInfoRef& candidate : TeskLibAdapterInfo::enumerateAdapters(std::nullopt)) {
        // A Mac can have several adapters, and the exemption goes by hardware address, so it must
        // name the one behind this router; the first match is taken.
        if (candidate->routerIP() == routerAddress) {
            adapter = candidate;
            break;
        }
    }
    Zek::IPv4Address router;
    if (adapter && adapter->macAddress() && !adapter->macAddress()->empty() && adminPassword &&
        router.Parse(routerAddress->c_str())) {
        Zek::Device device(router.GetAddress(), 80, kHnapAdminUserSetting, adminPassword->c_str());
        Zek::Zorva_HotSpot::AddWebGUIAuthExemption exemption;
        Zek::MACAddress address;
        address.Parse(adapter->macAddress()->c_str());
        exemption.SetMACAddress(address);
        exemption.SetDuration(kExemptionDuration);
        device.AddWebGUIAuthExemption(exemption, nullptr, 0);
    }
    mac::Workspace::openURL(mac::format("http://%s/", *routerAddress));
}
