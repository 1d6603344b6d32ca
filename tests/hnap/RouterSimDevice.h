#pragma once
// A fixture for the typed call operations against one simulated router, reached at its LAN address
// through the HTTP gate and the world state. Time is virtual: the spacing between calls and the
// wait before a retry cost nothing. A method table is a list of MethodCase rows run in order against
// the same router, each checking its typed answer and the router's state or journal.

#include "hnap/object/ZekDevice.h"

#include "KitLogCapture.h"
#include "RouterSim.h"
#include "Scenario.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/core/ZekNamespaceDomain.h"
#include "hnap/object/ZekCallLock.h"
#include "mac/Clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace routersimtest {

constexpr unsigned long kRouterAddress = 0x0100A8C0ul; // 192.168.0.1, as the world's router believes it is

// One method of a table: the journal key ("HNAP1/GetWanInfo", "DSLRouter/GetWanInfo"), the Result
// the router must have sent, and the call with its checks.
struct MethodCase {
    const char* method;
    const char* outcome;
    std::function<void()> run;
};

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

    // Runs the rows in order; every row must make exactly one call of its method, answered as the
    // row says.
    void runTable(const std::vector<MethodCase>& table) {
        for (const MethodCase& row : table) {
            SCOPED_TRACE(row.method);
            const size_t before = router_->calls(row.method).size();
            row.run();
            const std::vector<mac::Value> calls = router_->calls(row.method);
            ASSERT_EQ(calls.size(), before + 1);
            EXPECT_EQ(calls.back()["Outcome"].asString(), row.outcome);
        }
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
