#pragma once
// The world of the WAN tests: a Mac whose Ethernet service leads to a simulated router at 192.168.0.1
// (the factory LAN) and is its primary route, the maker's services answering the Internet check, and
// the engine's record with a scripted owner whose selected adapter is that Ethernet service.

#include "EngineWorld.h"
#include "MakerSim.h"
#include "ScriptedOwner.h"
#include "engine/VazavevAduroroShared.h"
#include "platform/network/NetworkWorlds.h"
#include "platform/network/TeskLibAdapterInfo.h"
#include "support/HelperFixture.h"

#include <memory>
#include <string>

namespace enginetest {

inline constexpr const char* kLanRouter = "192.168.0.1";
inline constexpr std::uint32_t kLanRouterAddress = 0x0100A8C0u; // 192.168.0.1
inline constexpr const char* kRouterName = "home";
inline constexpr const char* kAdapterMac = "00:1C:42:AA:BB:01"; // the Ethernet service's hardware address

class WanWorld : public EngineWorld {
protected:
    mac::Value world() override {
        mac::Value mac = macWith({"192.168.0.23", kLanRouter, ""}, {"10.0.9.100", "10.0.9.1", ""});
        // The Ethernet service is cabled to the router, so the helper's adapter refresh leases from it.
        mac::Value network = mac["Network"];
        mac::Value services = network["Services"];
        mac::Value ethernet = services[nettest::kEth];
        ethernet.set("Cable", kRouterName);
        services.set(nettest::kEth, ethernet);
        network.set("Services", services);
        mac.set("Network", network);
        return mac;
    }

    void SetUp() override {
        EngineWorld::SetUp();
        if (HasFatalFailure())
            return;
        simmaker::MakerOptions options;
        options.https = false;
        options.worldState = true;
        maker_ = std::make_unique<simmaker::MakerSim>(options);
        maker_->start();
        owner_.setSelectedAdapter(TeskLibAdapterInfo::adapterWithServiceID(nettest::kEth));
        shared_.routerIP = kLanRouterAddress;
        shared_.wanLinkRouterType = RouterType::Router;
        shared_.expectedRouterType = RouterType::Router;
    }

    void TearDown() override {
        if (helper_)
            helper_->stop();
        maker_.reset();
        EngineWorld::TearDown();
    }

    // Installs the privileged helper and connects to it, so the engine's adapter refreshes and DNS
    // flushes reach the simulated network.
    void useHelper() {
        mac::SystemLog::setEchoToStderr(false);
        helper_ = std::make_unique<simhelper::InstalledHelper>(*root_);
        ASSERT_TRUE(SMJobBlessAppController::helperAppController()->isValid(true));
    }

    // The router at 192.168.0.1 from a scenario with overrides.
    simrouter::RouterSim& startLanRouter(const std::string& scenario, const mac::Value& overrides = mac::Value()) {
        return startRouter(kLanRouter, scenario, overrides, kRouterName);
    }
    simrouter::RouterSim& lanRouter() { return router(kLanRouter); }

    // The router's current state of a member path ("WAN", "LAN").
    mac::Value routerState(const std::string& key) { return lanRouter().state()[key]; }

    // The Internet-check requests the maker answered.
    std::size_t internetChecks() const { return maker_->requests("InternetCheck").size(); }

    // Where the owner's messages (without the state queries) mention one, its position; npos if not.
    std::size_t positionOf(const std::string& message) const {
        const auto names = owner_.names();
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == message)
                return i;
        return std::string::npos;
    }

    std::unique_ptr<simmaker::MakerSim> maker_;
    std::unique_ptr<simhelper::InstalledHelper> helper_;
    ScriptedOwner owner_;
    VazavevAduroroShared shared_{&owner_};
};

} // namespace enginetest
