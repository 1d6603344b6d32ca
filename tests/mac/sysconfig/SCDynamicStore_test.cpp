// The dynamic store: its keys, and notifications of watched keys.

#include "mac/MainLoop.h"
#include "mac/WorldState.h"
#include "mac/sysconfig/NetworkWorld.h"
#include "mac/sysconfig/SCDynamicStore.h"
#include "mac/sysconfig/SCPreferences.h"
#include "mac/sysconfig/SCSchema.h"
#include "mac/sysconfig/SysConfigFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mac::sysconfig {
namespace {

TEST_F(SysConfigTest, TheStoreShowsConfiguredAndLiveKeysOfEnabledServicesOnly) {
    auto store = DynamicStore::create("test");
    ASSERT_TRUE(store);
    // The key has the form State:/Network/Service/<service id>/IPv4, the same form the watch
    // pattern of the next test matches.
    const std::string ethIPv4 = DynamicStore::keyForServiceEntity(kSCDynamicStoreDomainState, kEthernet, kSCEntNetIPv4);
    Value ipv4 = store->copyValue(ethIPv4);
    EXPECT_EQ(ipv4[kSCPropNetIPv4Addresses], Value::array({"10.0.1.23"}));
    EXPECT_EQ(ipv4[kSCPropNetIPv4Router].asString(), "10.0.1.1");
    EXPECT_EQ(store->copyValue(DynamicStore::keyForServiceEntity(kSCDynamicStoreDomainState, kEthernet,
                                                                 kSCEntNetDNS))[kSCPropNetDNSServerAddresses],
              Value::array({"10.0.1.1"}));
    // Wi-Fi is configured but has no addresses yet, so its live key is missing and reads as null.
    EXPECT_TRUE(
        store->copyValue(DynamicStore::keyForServiceEntity(kSCDynamicStoreDomainState, kWiFi, kSCEntNetIPv4)).isNull());
    // Each default is the opposite of the expected value, so a missing key would fail the check
    // instead of passing by accident.
    EXPECT_TRUE(store->copyValue("State:/Network/Interface/en0/Link")[kSCPropNetLinkActive].asBool(false));
    EXPECT_FALSE(store->copyValue("State:/Network/Interface/en1/Link")[kSCPropNetLinkActive].asBool(true));
    EXPECT_EQ(store->copyValue("Setup:/Network/Global/IPv4")[kSCPropNetServiceOrder], Value::array({kEthernet, kWiFi}));
    // The argument is a regular expression over whole keys, and each of the two enabled services
    // gives one match.
    EXPECT_EQ(store->copyKeyList("Setup:/Network/Service/.*/Interface").size(), 2u);
    // A malformed expression gives an empty list.
    EXPECT_TRUE(store->copyKeyList("([").empty());

    auto prefs = Preferences::create("disable");
    // The change stays in the preferences session until commit. After that the store session
    // opened earlier sees it without being made anew: both kinds of key of the service are gone,
    // and the count of interface keys falls from 2 to 1.
    prefs->service(kEthernet)->setEnabled(false);
    ASSERT_TRUE(prefs->commit());
    EXPECT_TRUE(store->copyValue(ethIPv4).isNull());
    EXPECT_TRUE(store->copyValue(std::string("Setup:/Network/Service/") + kEthernet + "/Interface").isNull());
    EXPECT_EQ(store->copyKeyList("Setup:/Network/Service/.*/Interface").size(), 1u);
}

TEST_F(SysConfigTest, AScheduledSessionHearsOfWatchedKeysThatChangeInAnotherWriter) {
    std::vector<std::vector<std::string>> heard;
    auto store = DynamicStore::create("watcher", [&](DynamicStore&, const std::vector<std::string>& keys) {
        // The session is scheduled on the main loop, so its callback must run on the main thread.
        EXPECT_TRUE(MainLoop::isMainThread());
        heard.push_back(keys);
    });
    ASSERT_TRUE(store);
    // A pattern with unbalanced parentheses is refused as a whole, and the session can still be
    // given a good one.
    ASSERT_FALSE(store->setNotificationKeys({}, {"State:/Network/Service/[^/]+/(("}));
    // The part [^/]+ stands for exactly one path component, the service id, so the pattern covers
    // the IPv4 key of any service.
    ASSERT_TRUE(store->setNotificationKeys({}, {"State:/Network/Service/[^/]+/IPv4"}));
    ASSERT_TRUE(store->scheduleWithRunLoop(MainLoop::main()));

    // Ethernet's IPv4 key exists already; keys present when the watch begins are not reported as
    // changes.
    runFor(1000);
    EXPECT_TRUE(heard.empty()) << "nothing changed yet";

    // The Wi-Fi tool gives the Wi-Fi service its addresses when it joins.
    WorldState::update(kNetworkDocument, [](Value& doc) {
        // Each level that is taken out is set back into its parent, innermost first, so that the
        // new state ends up in the document.
        Value services = doc["Services"];
        Value svc = services[kWiFi];
        svc.set("State",
                Value::dictionary({{"IPv4", Value::dictionary({{"Addresses", Value::array({"192.168.0.23"})},
                                                               {"SubnetMasks", Value::array({"255.255.255.0"})},
                                                               {"Router", "192.168.0.1"}})}}));
        services.set(kWiFi, svc);
        doc.set("Services", services);
    });
    // One poll interval of virtual time must be enough for the change to be heard.
    runFor(DynamicStore::kPollIntervalMs);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (std::vector<std::string>{std::string("State:/Network/Service/") + kWiFi + "/IPv4"}));

    // A change outside the watched keys wakes nobody; a removal does.
    setInterfaceLinkActive("en0", true);
    runFor(1000);
    EXPECT_EQ(heard.size(), 1u);
    // With no addresses the service's IPv4 key disappears. The call names the interface, while the
    // notice names the key by service id.
    ASSERT_TRUE(setInterfaceIPv4("en0", {}, {}, std::nullopt));
    runFor(1000);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], (std::vector<std::string>{std::string("State:/Network/Service/") + kEthernet + "/IPv4"}));

    store->unscheduleFromRunLoop();
    // This brings the removed key back, which a session that was still scheduled would hear of;
    // the count stays at 2.
    ASSERT_TRUE(setInterfaceIPv4("en0", {"10.0.1.24"}, {"255.255.255.0"}, "10.0.1.1"));
    runFor(1000);
    EXPECT_EQ(heard.size(), 2u);
}

} // namespace
} // namespace mac::sysconfig
