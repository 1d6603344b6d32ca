#pragma once
// The world the engine's tests run in: a Mac whose network services lead to simulated routers on
// loopback, in virtual time, with a fresh application log. By default the Mac has an Ethernet service
// (10.0.1.23, router 10.0.1.1) before a Wi-Fi service (192.168.0.100, router 192.168.0.1); a test
// starts the routers it needs at those addresses.

#include "RouterSim.h"
#include "Scenario.h"
#include "engine/HotSpotClient.h"
#include "engine/HotSpotClientState.h"
#include "hnap/core/ZekNamespaceDomain.h"
#include "hnap/object/ZekCallLock.h"
#include "mac/Clock.h"
#include "mac/SecretDigest.h"
#include "platform/network/NetworkWorlds.h"
#include "platform/network/TeskLibSCSession.h"
#include "support/AppLog.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace enginetest {

inline constexpr const char* kWiredRouter = "10.0.1.1";
inline constexpr const char* kWirelessRouter = "192.168.0.1";
inline constexpr std::uint32_t kWiredRouterAddress = 0x0101000Au;    // 10.0.1.1
inline constexpr std::uint32_t kWirelessRouterAddress = 0x0100A8C0u; // 192.168.0.1

// The 32-bit form of a dotted address: the first octet in the lowest byte.
inline std::uint32_t addressOf(const std::string& dotted) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    std::sscanf(dotted.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
    return a | (b << 8) | (c << 16) | (d << 24);
}

// A router whose reboots end at once.
inline mac::Value quickReboots() {
    return mac::Value::dictionary({{"Reboot", mac::Value::dictionary({{"RefuseCalls", 0}, {"NotReadyCalls", 0}})}});
}

// A router of another maker: the core methods only.
inline mac::Value plainRouter() {
    return mac::Value::dictionary({{"Profiles", mac::Value::array({"Router"})}});
}

class EngineWorld : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(Zek::Initialize()); }
    static void TearDownTestSuite() { Zek::Terminate(); }

    // One service's live IPv4 state: its address, its router, and optionally the network signature.
    struct Lease {
        Lease(std::string address, std::string router, std::string signature = {})
            : address(std::move(address)), router(std::move(router)), signature(std::move(signature)) {}
        std::string address;
        std::string router;
        std::string signature;
    };
    // A Mac with an Ethernet (en0) and a Wi-Fi (en1) service, Ethernet first unless wifiFirst.
    static mac::Value macWith(const Lease& ethernet, const Lease& wifi, bool wifiFirst = false) {
        using namespace nettest;
        const auto state = [](const Lease& lease) {
            mac::Value ipv4 = ipv4State(lease.address, lease.router);
            if (!lease.signature.empty())
                ipv4.set("NetworkSignature", lease.signature);
            return mac::Value::dictionary({{"IPv4", ipv4}});
        };
        mac::Value eth = nettest::ethernet("Ethernet", "en0", "00:1C:42:AA:BB:01");
        eth.set("State", state(ethernet));
        mac::Value air = nettest::wifi("en1", "00:1B:63:00:00:05");
        air.set("State", state(wifi));
        return worldWith({{kEth, eth}, {kWiFi, air}},
                         wifiFirst ? std::vector<std::string>{kWiFi, kEth} : std::vector<std::string>{kEth, kWiFi});
    }

    // The Mac's services and their order; tests may override.
    virtual mac::Value world() { return macWith({"10.0.1.23", kWiredRouter}, {"192.168.0.100", kWirelessRouter}); }

    void SetUp() override {
        root_ = &takeRoot();
        log_ = std::make_unique<testsupport::AppLog>();
        TeskLibInitialize();
        resetClient();
    }

    void TearDown() override {
        routers_.clear();
        Zek_SetAlternateNamespaceDomain(false);
        resetClient();
        log_.reset();
        root_ = nullptr;
        giveBackRoot();
    }

    // Where a case's root comes from: by default a root of its own, laid out from world() and removed
    // after the case. A world whose cases can share one root (put back between cases) overrides both.
    virtual testsupport::TempRoot& takeRoot() {
        ownRoot_ = std::make_unique<testsupport::TempRoot>(world());
        return *ownRoot_;
    }
    virtual void giveBackRoot() { ownRoot_.reset(); }

    // Starts a router at the LAN address from a scenario with overrides merged over it.
    // A name lets a cable lead to the router.
    simrouter::RouterSim& startRouter(const std::string& address, const std::string& scenario,
                                      const mac::Value& overrides = mac::Value(), const std::string& name = {}) {
        simrouter::RouterOptions options;
        options.address = address;
        options.name = name;
        options.state = simrouter::loadScenario(scenario);
        simrouter::deepMerge(options.state, quickReboots());
        if (overrides.isDictionary())
            simrouter::deepMerge(options.state, overrides);
        options.worldState = true;
        options.platformJournal = true;
        auto router = std::make_unique<simrouter::RouterSim>(std::move(options));
        router->start();
        return *(routers_[address] = std::move(router));
    }
    simrouter::RouterSim& router(const std::string& address) { return *routers_.at(address); }

    // Forgets the router client's cache and addresses.
    static void resetClient() {
        std::lock_guard<std::recursive_mutex> lock(HotSpotCPPClient::GetClientLock());
        HotSpotClient::detail::clientState() = {};
    }

    // The calls of a method ("GetDeviceSettings", "HotSpot/AddWebGUIAuthExemption") that the router
    // at the address journalled.
    std::vector<mac::Value> calls(const std::string& address, const std::string& method) {
        return router(address).calls(method);
    }
    // Whether a journalled call carried no password: no credentials at all, or an empty password
    // (which the journal records as the digest of the empty text).
    static bool withoutPassword(const mac::Value& entry) {
        const std::string password = entry["Password"].asString();
        return password.empty() || password == mac::secretDigest("");
    }
    // Whether any call the router journalled carried a password.
    bool sawPassword(const std::string& address) {
        for (const auto& entry : router(address).journal())
            if (!withoutPassword(entry))
                return true;
        return false;
    }
    // The methods the router was asked, in order.
    std::vector<std::string> methods(const std::string& address) {
        std::vector<std::string> out;
        for (const auto& entry : router(address).journal())
            out.push_back(entry["Method"].asString());
        return out;
    }

    std::string logText() const { return log_->text(); }

    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
    testsupport::TempRoot* root_ = nullptr;
    std::unique_ptr<testsupport::AppLog> log_;
    std::map<std::string, std::unique_ptr<simrouter::RouterSim>> routers_;

private:
    std::unique_ptr<testsupport::TempRoot> ownRoot_;
};

} // namespace enginetest
