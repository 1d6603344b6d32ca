/*
 * Exercises preferences sessions and dynamic store sessions over one network document kept in a
 * temporary root, and checks that they agree with each other. An edit made in a preferences
 * session stays private until commit, which carries it into the document and the property list
 * file; store sessions then show it through their Setup and State keys. Some tests change the
 * document directly, as another process would, and look for the effect in a new session or in a
 * notification. The fixture runs on virtual time with a freshly reset main loop, so a test has to
 * move the clock itself for a scheduled store to notice anything.
 */
#include "mac/MainLoop.h"
#include "mac/WorldState.h"
#include "mac/sysconfig/NetworkWorld.h"
#include "mac/sysconfig/SCDynamicStore.h"
#include "mac/sysconfig/SCPreferences.h"
#include "mac/sysconfig/SCSchema.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mac::sysconfig {
namespace {

// These ids have to match the services the temporary root lays out: the tests use them to look
// services up, to index the document and to build store keys. Ethernet before Wi-Fi is also the
// expected service order.
constexpr const char* kEthernet = "8A1C0E3E-0F4B-4B1E-9C55-3A2D1E0B0001";
constexpr const char* kWiFi = "8A1C0E3E-0F4B-4B1E-9C55-3A2D1E0B0002";

class SysConfigTest : public ::testing::Test {
protected:
    // The main loop is shared by the whole process, so it is reset both before and after a test;
    // work left scheduled by one test could otherwise run in the next. Naming this thread the main
    // one is what lets the notification callback check isMainThread().
    void SetUp() override {
        MainLoop::setMainThread();
        MainLoop::main().reset();
    }
    void TearDown() override { MainLoop::main().reset(); }

    // Runs the main loop for ms of virtual time.
    void runFor(std::uint64_t ms) { MainLoop::main().runUntil(Clock::monotonicMs() + ms); }

    // Declaration order matters: virtual time is in force before the root is built and stays so
    // until the root has been destroyed.
    ScopedClockMode virtualTime_{ClockMode::Virtual};
    testsupport::TempRoot root_;
};

TEST_F(SysConfigTest, LaidOutPreferencesHoldTheCurrentSetInServiceOrder) {
    // The file is read before any session is created, so its content cannot be the work of
    // Preferences::create.
    auto file = readPlistFile(root_.host(kPreferencesMacPath));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ((*file)["System"]["System"]["ComputerName"].asString(), "Test Mac");

    auto prefs = Preferences::create("test");
    ASSERT_TRUE(prefs);
    auto set = prefs->currentSet();
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->name().value_or(""), "Automatic");
    EXPECT_EQ(set->serviceOrder().value_or(std::vector<std::string>{}), (std::vector<std::string>{kEthernet, kWiFi}));

    struct Case {
        const char* id;
        const char* name;
        const char* type;
        const char* bsd;
        const char* mac;
    } cases[] = {
        {kEthernet, "Ethernet", kSCNetworkInterfaceTypeEthernet, "en0", "00:1C:42:AA:BB:01"},
        {kWiFi, "Wi-Fi", kSCNetworkInterfaceTypeIEEE80211, "en1", "00:1B:63:00:00:01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto svc = prefs->service(c.id);
        // ASSERT rather than EXPECT, because the following lines dereference the optional. A
        // failure here ends the whole test, including the remaining cases.
        ASSERT_TRUE(svc.has_value());
        EXPECT_EQ(svc->name().value_or(""), c.name);
        EXPECT_TRUE(svc->enabled());
        auto iface = svc->interface();
        ASSERT_TRUE(iface.has_value());
        EXPECT_EQ(iface->interfaceType(), c.type);
        EXPECT_EQ(iface->bsdName().value_or(""), c.bsd);
        EXPECT_EQ(iface->localizedDisplayName().value_or(""), c.name);
        EXPECT_EQ(iface->hardwareAddressString().value_or(""), c.mac);
    }
    EXPECT_EQ(prefs->service(kWiFi)->interface()->configuration()[kSCPropNetAirPortPowerEnabled].asInteger(), 1);
    EXPECT_FALSE(prefs->service("no-such-service").has_value());
    // The set's entries are links into /NetworkServices.
    EXPECT_EQ(prefs
                  ->pathGetValue(std::string("/Sets/") + set->setID() + "/Network/Service/" + kWiFi +
                                 "/IPv4")[kSCPropNetIPv4ConfigMethod]
                  .asString(),
              "DHCP");
}

TEST_F(SysConfigTest, CommitWritesBackIntoTheNetworkStateAndUncommittedChangesStayInTheSession) {
    auto prefs = Preferences::create("writer");
    ASSERT_TRUE(prefs);
    auto eth = prefs->service(kEthernet);
    // The same value is compared in the document, in the second session and in the file. Comparing
    // the whole dictionary also shows that the manual configuration replaces the DHCP one instead
    // of being merged with it.
    Value ipv4 = Value::dictionary({{kSCPropNetIPv4ConfigMethod, kSCValNetIPv4ConfigMethodManual},
                                    {kSCPropNetIPv4Addresses, Value::array({"10.0.1.50"})}});
    ASSERT_TRUE(eth->setProtocolConfiguration(kSCEntNetIPv4, ipv4));
    ASSERT_TRUE(prefs->service(kWiFi)->setEnabled(false));

    // Opened after the edits but before the commit, so it must still see DHCP.
    auto other = Preferences::create("reader");
    EXPECT_EQ(other->service(kEthernet)->protocolConfiguration(kSCEntNetIPv4)[kSCPropNetIPv4ConfigMethod].asString(),
              "DHCP");

    ASSERT_TRUE(prefs->commit());
    Value network = WorldState::read(kNetworkDocument);
    EXPECT_EQ(network["Services"][kEthernet]["Configuration"][kSCEntNetIPv4], ipv4);
    // The default is the opposite of the expected value: a commit that merely left Enabled out
    // would read as true and fail.
    EXPECT_FALSE(network["Services"][kWiFi]["Enabled"].asBool(true));
    // Being disabled is recorded in the document by the Enabled flag alone; the marker that
    // preferences use for inactive entries must not end up among the configurations.
    EXPECT_FALSE(network["Services"][kWiFi]["Configuration"].contains(kSCResvInactive));

    // An open session sees another session's commit once it synchronizes. The services are fetched
    // again afterwards instead of reusing handles from before.
    ASSERT_TRUE(other->synchronize());
    EXPECT_EQ(other->service(kEthernet)->protocolConfiguration(kSCEntNetIPv4), ipv4);
    EXPECT_FALSE(other->service(kWiFi)->enabled());
    auto file = readPlistFile(root_.host(kPreferencesMacPath));
    EXPECT_EQ((*file)["NetworkServices"][kEthernet][kSCEntNetIPv4], ipv4);
}

TEST_F(SysConfigTest, AChangeTheHelperMakesInTheNetworkStateReachesTheNextSessionAndTheFile) {
    // The helper writes configurations straight into the document.
    Value dhcp = Value::dictionary({{kSCPropNetIPv4ConfigMethod, "DHCP"}});
    // Each level is taken into a local Value, changed and put back into its parent, innermost
    // first, so the edit does not depend on nested values sharing storage with the document.
    // Leaving out one of the set calls could lose the change.
    WorldState::update(kNetworkDocument, [&](Value& doc) {
        Value services = doc["Services"];
        Value svc = services[kEthernet];
        Value config = svc["Configuration"];
        config.set(kSCEntNetIPv4, dhcp);
        svc.set("Configuration", config);
        services.set(kEthernet, svc);
        doc.set("Services", services);
    });
    // Nothing is committed here: once a session has been opened, the file must hold the helper's
    // configuration too.
    auto prefs = Preferences::create("after-helper");
    EXPECT_EQ(prefs->service(kEthernet)->protocolConfiguration(kSCEntNetIPv4), dhcp);
    EXPECT_EQ((*readPlistFile(root_.host(kPreferencesMacPath)))["NetworkServices"][kEthernet][kSCEntNetIPv4], dhcp);
}

TEST_F(SysConfigTest, TheStoreShowsConfiguredAndLiveKeysOfEnabledServicesOnly) {
    auto store = DynamicStore::create("test");
    ASSERT_TRUE(store);
    // Kept in a variable because the same key is read again after the service has been disabled.
    const std::string ethIPv4 = DynamicStore::keyForServiceEntity(kSCDynamicStoreDomainState, kEthernet, kSCEntNetIPv4);
    Value ipv4 = store->copyValue(ethIPv4);
    EXPECT_EQ(ipv4[kSCPropNetIPv4Addresses], Value::array({"10.0.1.23"}));
    EXPECT_EQ(ipv4[kSCPropNetIPv4Router].asString(), "10.0.1.1");
    EXPECT_EQ(store->copyValue(DynamicStore::keyForServiceEntity(kSCDynamicStoreDomainState, kEthernet,
                                                                 kSCEntNetDNS))[kSCPropNetDNSServerAddresses],
              Value::array({"10.0.1.1"}));
    // Wi-Fi is enabled but has no addresses yet, so its live key is missing altogether rather than
    // present and empty.
    EXPECT_TRUE(
        store->copyValue(DynamicStore::keyForServiceEntity(kSCDynamicStoreDomainState, kWiFi, kSCEntNetIPv4)).isNull());
    // Both link checks pass a default opposite to the expected answer, so a missing key fails
    // either way.
    EXPECT_TRUE(store->copyValue("State:/Network/Interface/en0/Link")[kSCPropNetLinkActive].asBool(false));
    EXPECT_FALSE(store->copyValue("State:/Network/Interface/en1/Link")[kSCPropNetLinkActive].asBool(true));
    EXPECT_EQ(store->copyValue("Setup:/Network/Global/IPv4")[kSCPropNetServiceOrder], Value::array({kEthernet, kWiFi}));
    // The argument is a regular expression. Two enabled services give two Interface keys; after
    // Ethernet is disabled below, one is left.
    EXPECT_EQ(store->copyKeyList("Setup:/Network/Service/.*/Interface").size(), 2u);
    // A malformed pattern matches nothing and does not throw.
    EXPECT_TRUE(store->copyKeyList("([").empty());

    auto prefs = Preferences::create("disable");
    prefs->service(kEthernet)->setEnabled(false);
    // The store was created before this commit and is not reopened, so the reads below show that
    // it follows the current state and not a copy from its creation.
    ASSERT_TRUE(prefs->commit());
    EXPECT_TRUE(store->copyValue(ethIPv4).isNull());
    EXPECT_TRUE(store->copyValue(std::string("Setup:/Network/Service/") + kEthernet + "/Interface").isNull());
    EXPECT_EQ(store->copyKeyList("Setup:/Network/Service/.*/Interface").size(), 1u);
}

TEST_F(SysConfigTest, AScheduledSessionHearsOfWatchedKeysThatChangeInAnotherWriter) {
    std::vector<std::vector<std::string>> heard;
    auto store = DynamicStore::create("watcher", [&](DynamicStore&, const std::vector<std::string>& keys) {
        EXPECT_TRUE(MainLoop::isMainThread());
        heard.push_back(keys);
    });
    ASSERT_TRUE(store);
    // An unclosed group is refused with false, and the session must still accept the valid pattern
    // that follows.
    ASSERT_FALSE(store->setNotificationKeys({}, {"State:/Network/Service/[^/]+/(("}));
    ASSERT_TRUE(store->setNotificationKeys({}, {"State:/Network/Service/[^/]+/IPv4"}));
    ASSERT_TRUE(store->scheduleWithRunLoop(MainLoop::main()));

    // Keys that already exist when the session is scheduled are not news; Ethernet's IPv4 key
    // matches the pattern, yet nothing may be reported.
    runFor(1000);
    EXPECT_TRUE(heard.empty()) << "nothing changed yet";

    // The Wi-Fi tool gives the Wi-Fi service its addresses when it joins.
    WorldState::update(kNetworkDocument, [](Value& doc) {
        Value services = doc["Services"];
        Value svc = services[kWiFi];
        svc.set("State",
                Value::dictionary({{"IPv4", Value::dictionary({{"Addresses", Value::array({"192.168.0.23"})},
                                                               {"SubnetMasks", Value::array({"255.255.255.0"})},
                                                               {"Router", "192.168.0.1"}})}}));
        services.set(kWiFi, svc);
        doc.set("Services", services);
    });
    // One poll interval is enough to hear of the change. The pattern covers every service's IPv4
    // key, but just the one that changed is listed.
    runFor(DynamicStore::kPollIntervalMs);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (std::vector<std::string>{std::string("State:/Network/Service/") + kWiFi + "/IPv4"}));

    // A change outside the watched keys wakes nobody; a removal does.
    setInterfaceLinkActive("en0", true);
    runFor(1000);
    EXPECT_EQ(heard.size(), 1u);
    // Empty lists and no router take the IPv4 entry away, and a watched key that disappears counts
    // as changed.
    ASSERT_TRUE(setInterfaceIPv4("en0", {}, {}, std::nullopt));
    runFor(1000);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], (std::vector<std::string>{std::string("State:/Network/Service/") + kEthernet + "/IPv4"}));

    store->unscheduleFromRunLoop();
    // The same kind of change as before, now after unscheduling, so the count must stay at two.
    ASSERT_TRUE(setInterfaceIPv4("en0", {"10.0.1.24"}, {"255.255.255.0"}, "10.0.1.1"));
    runFor(1000);
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(SysConfigTest, ARootWithoutNetworkStateHasAnEmptyConfiguration) {
    // Document and file are both removed, so neither can supply a configuration. Creating a
    // session must still succeed and simply find no current set and no services.
    std::filesystem::remove(WorldState::file(kNetworkDocument));
    std::filesystem::remove(root_.host(kPreferencesMacPath));
    auto prefs = Preferences::create("empty");
    ASSERT_TRUE(prefs);
    EXPECT_FALSE(prefs->currentSet().has_value());
    EXPECT_TRUE(prefs->allServices().empty());
    EXPECT_TRUE(DynamicStore::contents().empty());
}

} // namespace
} // namespace mac::sysconfig
