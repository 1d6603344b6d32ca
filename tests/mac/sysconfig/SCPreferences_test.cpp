// Preferences sessions over the root's preferences.plist and the "Network" world state.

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

TEST_F(SysConfigTest, LaidOutPreferencesHoldTheCurrentSetInServiceOrder) {
    // The file is read before any session is opened, so it must already be there from the laying
    // out of the root.
    auto file = readPlistFile(root_.host(kPreferencesMacPath));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ((*file)["System"]["System"]["ComputerName"].asString(), "Test Mac");

    auto prefs = Preferences::create("test");
    ASSERT_TRUE(prefs);
    auto set = prefs->currentSet();
    ASSERT_TRUE(set.has_value());
    // The fallback differs from the expected value, so a missing name fails the check instead of
    // throwing.
    EXPECT_EQ(set->name().value_or(""), "Automatic");
    // The order is a list of service ids, not of names.
    EXPECT_EQ(set->serviceOrder().value_or(std::vector<std::string>{}), (std::vector<std::string>{kEthernet, kWiFi}));

    // The name is compared twice, with the service's own name and with the display name of its
    // interface.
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
    // The power setting belongs to the interface's configuration, not to a protocol of the
    // service, and is read as a number.
    EXPECT_EQ(prefs->service(kWiFi)->interface()->configuration()[kSCPropNetAirPortPowerEnabled].asInteger(), 1);
    // An unknown id gives an empty optional, so callers must test the result before using it.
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
    // Only a method and one address are given, without mask or router. The comparisons below take
    // the whole dictionary, so nothing may be added to it or lost on the way.
    Value ipv4 = Value::dictionary({{kSCPropNetIPv4ConfigMethod, kSCValNetIPv4ConfigMethodManual},
                                    {kSCPropNetIPv4Addresses, Value::array({"10.0.1.50"})}});
    ASSERT_TRUE(eth->setProtocolConfiguration(kSCEntNetIPv4, ipv4));
    ASSERT_TRUE(prefs->service(kWiFi)->setEnabled(false));

    // This session is opened after the changes were made but before the commit, and it still reads
    // the old method.
    auto other = Preferences::create("reader");
    EXPECT_EQ(other->service(kEthernet)->protocolConfiguration(kSCEntNetIPv4)[kSCPropNetIPv4ConfigMethod].asString(),
              "DHCP");

    ASSERT_TRUE(prefs->commit());
    // Commit carries the change into the world state, where a service's protocols lie under its
    // Configuration entry.
    Value network = WorldState::read(kNetworkDocument);
    EXPECT_EQ(network["Services"][kEthernet]["Configuration"][kSCEntNetIPv4], ipv4);
    // In the world state a disabled service is marked by its own Enabled flag, and the inactive
    // marker must not leak into its configuration. The default of true makes a missing flag fail
    // the check.
    EXPECT_FALSE(network["Services"][kWiFi]["Enabled"].asBool(true));
    EXPECT_FALSE(network["Services"][kWiFi]["Configuration"].contains(kSCResvInactive));

    // An open session keeps what it read until it synchronizes; only then does it see both changes
    // of the other writer.
    ASSERT_TRUE(other->synchronize());
    EXPECT_EQ(other->service(kEthernet)->protocolConfiguration(kSCEntNetIPv4), ipv4);
    EXPECT_FALSE(other->service(kWiFi)->enabled());
    // The same commit must reach the property list too, so the file and the world state agree.
    auto file = readPlistFile(root_.host(kPreferencesMacPath));
    EXPECT_EQ((*file)["NetworkServices"][kEthernet][kSCEntNetIPv4], ipv4);
}

TEST_F(SysConfigTest, AChangeTheHelperMakesInTheNetworkStateReachesTheNextSessionAndTheFile) {
    // The helper writes configurations straight into the document.
    Value dhcp = Value::dictionary({{kSCPropNetIPv4ConfigMethod, "DHCP"}});
    // No preferences session takes part in this write, so nothing has been committed to the
    // property list through one.
    WorldState::update(kNetworkDocument, [&](Value& doc) {
        Value services = doc["Services"];
        Value svc = services[kEthernet];
        // The existing configuration is taken as the base, so only the IPv4 entry is replaced and
        // the other protocols stay.
        Value config = svc["Configuration"];
        config.set(kSCEntNetIPv4, dhcp);
        svc.set("Configuration", config);
        services.set(kEthernet, svc);
        doc.set("Services", services);
    });
    // Opening the session is enough to see the helper's change; neither synchronize nor commit is
    // called.
    auto prefs = Preferences::create("after-helper");
    EXPECT_EQ(prefs->service(kEthernet)->protocolConfiguration(kSCEntNetIPv4), dhcp);
    // The file is read only after the session has been opened, since that is the point by which it
    // must hold the change.
    EXPECT_EQ((*readPlistFile(root_.host(kPreferencesMacPath)))["NetworkServices"][kEthernet][kSCEntNetIPv4], dhcp);
}

TEST_F(SysConfigTest, ARootWithoutNetworkStateHasAnEmptyConfiguration) {
    // Both the world state and the property list are removed, so the configuration cannot be
    // filled from either of them.
    std::filesystem::remove(WorldState::file(kNetworkDocument));
    std::filesystem::remove(root_.host(kPreferencesMacPath));
    auto prefs = Preferences::create("empty");
    // A missing configuration is not a failure: the session is still made, it just has nothing in
    // it.
    ASSERT_TRUE(prefs);
    // There is no current set at all, rather than a set without services, so callers have to allow
    // for the empty optional.
    EXPECT_FALSE(prefs->currentSet().has_value());
    EXPECT_TRUE(prefs->allServices().empty());
    EXPECT_TRUE(DynamicStore::contents().empty());
}

} // namespace
} // namespace mac::sysconfig
