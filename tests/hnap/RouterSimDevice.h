#pragma once
// A fixture for the typed call operations against one simulated router, reached at its LAN address
// through the HTTP gate and the world state. Time is virtual: the spacing between calls and the
// wait before a retry cost nothing. Each test starts its own router, so no test depends on what
// another one left behind; expectOneCall checks that a test's call reached the router once, answered
// with the Result it expects.

#include "hnap/object/ZekDevice.h"

#include "RouterSim.h"
#include "Scenario.h"
#include "hnap/KitLogCapture.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/core/ZekNamespaceDomain.h"
#include "hnap/object/ZekCallLock.h"
#include "mac/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace routersimtest {

constexpr unsigned long kRouterAddress = 0x0100A8C0ul; // 192.168.0.1, as the world's router believes it is
constexpr std::int64_t kMay2012 = 1335830400;          // 2012-05-01T00:00:00Z

// The items of an array member, texts as std::string.
template <typename Array> auto items(const Array& array) {
    using Item = std::decay_t<decltype(*array.Begin())>;
    using Kept =
        std::conditional_t<std::is_same_v<Item, const char*> || std::is_same_v<Item, char*>, std::string, Item>;
    std::vector<Kept> out;
    for (auto it = array.Begin(); it != array.End(); ++it) {
        if constexpr (std::is_same_v<Kept, std::string>)
            out.emplace_back(*it ? *it : "");
        else
            out.push_back(*it);
    }
    return out;
}

// A router whose reboots end at once: tables that meet a REBOOT answer go on without waiting.
inline mac::Value quickReboots() {
    return mac::Value::dictionary({{"Reboot", mac::Value::dictionary({{"RefuseCalls", 0}, {"NotReadyCalls", 0}})}});
}

class RouterSimDevice : public KitLogCapture {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(Zek::Initialize()); }
    static void TearDownTestSuite() { Zek::Terminate(); }

    void TearDown() override {
        Zek_SetAlternateNamespaceDomain(false);
        router_.reset();
        KitLogCapture::TearDown();
    }

    void start(const std::string& scenario, const mac::Value& overrides = mac::Value()) {
        router_.reset();
        simrouter::RouterOptions options;
        options.state = simrouter::loadScenario(scenario);
        if (overrides.isDictionary())
            simrouter::deepMerge(options.state, overrides);
        options.worldState = true;
        router_ = std::make_unique<simrouter::RouterSim>(std::move(options));
        router_->start();
    }

    // Runs call, which must make exactly one call of the method ("HNAP1/GetWanInfo",
    // "DSLRouter/GetWanInfo") that the router answers with outcome.
    template <typename Call> void expectOneCall(const std::string& method, const std::string& outcome, Call&& call) {
        SCOPED_TRACE(method);
        const size_t before = router_->calls(method).size();
        call();
        const std::vector<mac::Value> calls = router_->calls(method);
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_EQ(calls.back()["Outcome"].asString(), outcome);
    }

    // The request members the router read in the last call of a method.
    mac::Value sent(const std::string& method) const {
        const std::vector<mac::Value> calls = router_->calls(method);
        return calls.empty() ? mac::Value() : calls.back()["Members"];
    }

    static std::string ip(const Zek::IPv4Address& address) { return address.ToString(); }
    static std::string mac(const Zek::MACAddress& address) { return address.ToString(); }
    static Zek::IPv4Address ipOf(const char* text) {
        Zek::IPv4Address address;
        EXPECT_TRUE(address.Parse(text)) << text;
        return address;
    }
    static Zek::MACAddress macOf(const char* text) {
        Zek::MACAddress address;
        EXPECT_TRUE(address.Parse(text)) << text;
        return address;
    }

    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
    std::unique_ptr<simrouter::RouterSim> router_;
    Zek::Device device_{kRouterAddress, 80, "admin", "tukel"};
    int32_t result_ = 0;
};

} // namespace routersimtest
