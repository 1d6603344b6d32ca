/*
 * Builds one small network world of eight services and checks what the readers make of it: WAN
 * type names, single properties, whole WAN summaries, and the sorting of services into wired,
 * other and active. The fixture puts the world on a temporary root, opens a store on it and does
 * both afresh for each test. Expectations in several tests hang on the same details of that world,
 * such as services sharing en0, a disabled service and an empty live DNS list. A change to one
 * service can therefore shift results well away from the test it was made for.
 */
#include "platform/network/TeskLibDynamicStoreReaders.h"

#include "platform/network/NetworkWorlds.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace nettest;
using mac::Value;

constexpr const char* kStaticPPPoE = "SVC-PPPOE-STATIC";
constexpr const char* kBluetooth = "SVC-BT-PAN";
constexpr const char* kOff = "SVC-DISABLED";

// Nested parts are taken out of a service, changed and set back, so a part that is not set back
// leaves the service as it was. The variable config serves three services in turn and must be
// loaded again from each before it is edited.
Value world() {
    Value eth = ethernet("Ethernet", "en0", "00:1C:42:AA:BB:01",
                         Value::dictionary({{"ConfigMethod", "Manual"},
                                            {"Addresses", Value::array({"10.0.1.50"})},
                                            {"SubnetMasks", Value::array({"255.255.255.0"})},
                                            {"Router", "10.0.1.1"}}));
    Value config = eth["Configuration"];
    // The servers stand only in the configuration, since the live list set below is empty. Their
    // order matters: the summary reports the first as Primary and the second as Secondary.
    config.set("DNS", Value::dictionary({{"ServerAddresses", Value::array({"10.0.1.1", "8.8.8.8"})}}));
    // The MTU has no live counterpart, so a read limited to the live domain finds nothing while
    // the general reader gives "1500".
    config.set("Ethernet", Value::dictionary({{"MTU", 1500}}));
    eth.set("Configuration", config);
    // Live: the address, but DHCP-less DNS state with no servers.
    eth.set("State", Value::dictionary({{"IPv4", ipv4State("10.0.1.50", "10.0.1.1")},
                                        {"DNS", Value::dictionary({{"ServerAddresses", Value(mac::Array{})}})}}));

    // Same device and hardware address as the first Ethernet service. The pair shows that both
    // count as wired but only one of them as active.
    Value eth2 = ethernet("Ethernet 2", "en0", "00:1C:42:AA:BB:01");
    Value pppoe = ppp("PPPoE", "PPPoE", "en0");
    config = pppoe["Configuration"];
    // The idle timer also decides AutoReconnect in the summary: 600 here gives "true", while the 0
    // of the fixed service below gives "false".
    config.set("PPP", Value::dictionary({{"AuthName", "subscriber"}, {"DisconnectOnIdleTimer", 600}}));
    pppoe.set("Configuration", config);

    Value staticPPPoE = ppp("PPPoE fixed", "PPPoE", "en0");
    config = staticPPPoE["Configuration"];
    // Manual addressing is what turns this service's type into "StaticPPPoE"; the PPPoE service
    // above, without it, reads as "DHCPPPPoE".
    config.set("IPv4", Value::dictionary({{"ConfigMethod", "Manual"},
                                          {"Addresses", Value::array({"203.0.113.9"})},
                                          {"SubnetMasks", Value::array({"255.255.255.255"})},
                                          {"Router", "203.0.113.1"}}));
    config.set("DNS", Value::dictionary({{"ServerAddresses", Value::array({"203.0.113.53"})}}));
    config.set("PPP", Value::dictionary({{"AuthName", "fixed"}, {"DisconnectOnIdleTimer", 0}}));
    staticPPPoE.set("Configuration", config);

    Value bt = ethernet("Bluetooth PAN", "en5", "00:1C:42:AA:BB:05");
    // The live address on en5 lets this service show up among the active ones, though its
    // Bluetooth ancestry keeps it out of the wired ones.
    bt.set("State", Value::dictionary({{"IPv4", ipv4State("172.20.10.2", "172.20.10.1")}}));
    Value off = ethernet("Old Ethernet", "en7", "00:1C:42:AA:BB:07");
    // Being disabled takes the service out of every result checked below: no WAN type, an empty
    // summary and no place in any class.
    off.set("Enabled", false);

    // The closing list names the same eight ids in a different order. kEth stands before kEth2 and
    // kPPPoE before kStaticPPPoE, and the earlier one of each pair is the one expected to be
    // active.
    Value w = worldWith({{kEth, eth},
                         {kEth2, eth2},
                         {kPPPoE, pppoe},
                         {kStaticPPPoE, staticPPPoE},
                         {kVPN, ppp("VPN", "L2TP", "")},
                         {kWiFi, wifi()},
                         {kBluetooth, bt},
                         {kOff, off}},
                        {kEth, kOff, kEth2, kPPPoE, kStaticPPPoE, kVPN, kWiFi, kBluetooth});
    Value network = w["Network"];
    // These are the ancestors of each device. The chain of en5 contains a Bluetooth controller,
    // and that of en9 contains IOResources for the ancestry test.
    network.set("IORegistry",
                Value::dictionary({{"en5", Value::array({"IOBluetoothPANDriver", "IOBluetoothHCIController", "Root"})},
                                   {"en9", Value::array({"IOEthernetController", "IOResources"})}}));
    w.set("Network", network);
    return w;
}

class DynamicStoreReadersTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the world is in place before the store
    // is created, and the store goes away before the root does.
    testsupport::TempRoot root_{world()};
    std::shared_ptr<TeskLibStore> store_ = TeskLibStore::create("readers");
};

TEST_F(DynamicStoreReadersTest, WanTypeNamesFollowTheConfigMethodAndSubtype) {
    struct Case {
        const char* service;
        const char* type;
    } cases[] = {
        {kEth, "Static"}, {kWiFi, "DHCP"}, {kPPPoE, "DHCPPPPoE"}, {kVPN, "DynamicL2TP"}, {kStaticPPPoE, "StaticPPPoE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        // The fallback "nil" matches no expected type, so a missing type fails with a readable
        // difference.
        EXPECT_EQ(TeskLibServiceWanType(*store_, c.service).value_or("nil"), c.type);
    }
    EXPECT_FALSE(TeskLibServiceWanType(*store_, "SVC-NOWHERE"));
    EXPECT_FALSE(TeskLibServiceWanType(*store_, kOff)) << "a disabled service publishes nothing";
}

TEST_F(DynamicStoreReadersTest, PropertyReadersPreferTheLiveDomain) {
    EXPECT_EQ(TeskLibServiceIPAddressInDomain(*store_, kEth, true).value_or(""), "10.0.1.50");
    EXPECT_EQ(TeskLibServiceRouter(*store_, kEth).value_or(""), "10.0.1.1");
    EXPECT_EQ(TeskLibServiceSubnetMask(*store_, kEth).value_or(""), "255.255.255.0");
    EXPECT_EQ(TeskLibServiceMTU(*store_, kEth).value_or(""), "1500");
    // The flag true picks the live domain, where this service has no MTU.
    EXPECT_FALSE(TeskLibServiceMTUInDomain(*store_, kEth, true));
    EXPECT_FALSE(TeskLibServiceMACAddress(*store_, kEth));
    // The live DNS list is empty, so the configured one counts.
    ASSERT_TRUE(TeskLibServiceDNSServersInDomain(*store_, kEth, true).has_value());
    // The live read above does return a value, an empty list. Falling back must therefore depend
    // on the list being empty, not merely on it being absent.
    EXPECT_EQ(Value(TeskLibServiceDNSServers(*store_, kEth).value_or(mac::Array{})),
              Value::array({"10.0.1.1", "8.8.8.8"}));
    EXPECT_EQ(TeskLibServicePPPAccountName(*store_, kPPPoE).value_or(""), "subscriber");
    EXPECT_EQ(TeskLibServicePPPIdleTimer(*store_, kPPPoE).value_or(""), "600");
    // With "nil" as the fallback, equality shows that there is no value at all; an empty string
    // would fail.
    EXPECT_EQ(TeskLibServicePPPRemoteAddress(*store_, kVPN).value_or("nil"), "nil");
    EXPECT_FALSE(TeskLibServiceIPAddress(*store_, kWiFi));
}

TEST_F(DynamicStoreReadersTest, WanSummariesNeverCarryAPasswordOrHardwareAddress) {
    // Comparing the whole dictionary also catches an added or dropped key. Numbers and booleans
    // are given as text, and unknown entries as empty strings.
    Value fixed = TeskLibServiceWanSettings(*store_, kEth);
    EXPECT_EQ(fixed, Value::dictionary({{"Type", "Static"},
                                        {"Username", ""},
                                        {"Password", ""},
                                        {"MaxIdleTime", "0"},
                                        {"MTU", "1500"},
                                        {"ServiceName", ""},
                                        {"AutoReconnect", "false"},
                                        {"IPAddress", "10.0.1.50"},
                                        {"SubnetMask", "255.255.255.0"},
                                        {"Gateway", "10.0.1.1"},
                                        {"DNS", Value::dictionary({{"Primary", "10.0.1.1"}, {"Secondary", "8.8.8.8"}})},
                                        {"MacAddress", ""}}));

    Value pppoe = TeskLibServiceWanSettings(*store_, kPPPoE);
    EXPECT_EQ(pppoe["Type"].asString(), "DHCPPPPoE");
    EXPECT_EQ(pppoe["Username"].asString(), "subscriber");
    EXPECT_EQ(pppoe["MaxIdleTime"].asString(), "600");
    EXPECT_EQ(pppoe["AutoReconnect"].asString(), "true");
    EXPECT_EQ(pppoe["IPAddress"].asString("nil"), "");
    EXPECT_EQ(pppoe["DNS"], Value::dictionary({{"Primary", ""}, {"Secondary", ""}}));

    Value staticPPPoE = TeskLibServiceWanSettings(*store_, kStaticPPPoE);
    EXPECT_EQ(staticPPPoE["MaxIdleTime"].asString(), "0");
    EXPECT_EQ(staticPPPoE["AutoReconnect"].asString(), "false");
    EXPECT_EQ(staticPPPoE["IPAddress"].asString(), "203.0.113.9");
    // A single configured server fills Primary and leaves Secondary present but empty.
    EXPECT_EQ(staticPPPoE["DNS"], Value::dictionary({{"Primary", "203.0.113.53"}, {"Secondary", ""}}));
    for (const Value* summary : {&fixed, &pppoe, &staticPPPoE}) {
        EXPECT_EQ((*summary)["Password"].asString("nil"), "");
        EXPECT_EQ((*summary)["MacAddress"].asString("nil"), "");
    }
    // A disabled service yields a dictionary without keys, not one filled with empty texts.
    EXPECT_EQ(TeskLibServiceWanSettings(*store_, kOff), Value(mac::Dictionary{}));
}

TEST_F(DynamicStoreReadersTest, ClassificationSortsServicesByHardwareLinkAndRegistryAncestry) {
    mac::Dictionary wired, other, active, wiredPlain, wiredWithSubtype, activeWired, activeOther;
    TeskLibClassifyServices(*store_, &wired, &other, &active, &wiredPlain, &wiredWithSubtype, &activeWired,
                            &activeOther);
    // Only the service ids are compared, as sets, so the checks do not depend on the order of the
    // entries.
    auto keys = [](const mac::Dictionary& d) {
        std::set<std::string> out;
        for (const auto& [k, v] : d)
            out.insert(k);
        return out;
    };
    using Set = std::set<std::string>;
    EXPECT_EQ(keys(wired), (Set{kEth, kEth2}));
    EXPECT_EQ(keys(wiredPlain), (Set{kEth, kEth2}));
    EXPECT_TRUE(wiredWithSubtype.empty());
    // Together, wired and other hold seven of the eight services; the disabled one is in neither.
    EXPECT_EQ(keys(other), (Set{kPPPoE, kStaticPPPoE, kVPN, kWiFi, kBluetooth}));
    // en0 is up: the first Ethernet service on it counts, the second of the same type does not; the
    // PPPoE services on en0 are of another type, and only the first of them counts.
    EXPECT_EQ(keys(active), (Set{kEth, kPPPoE, kBluetooth}));
    EXPECT_EQ(keys(activeWired), (Set{kEth}));
    EXPECT_EQ(keys(activeOther), (Set{kPPPoE, kBluetooth}));
    EXPECT_EQ(wired[kEth]["GUID"].asString(), kEth);
    EXPECT_EQ(wired[kEth]["UserDefinedName"].asString(), "Ethernet");
    EXPECT_EQ(wired[kEth]["DeviceName"].asString(), "en0");

    mac::Dictionary onlyActive;
    // Each output may be null when the caller does not want it, and leaving the others out must
    // not change the one that is filled.
    TeskLibClassifyServices(*store_, nullptr, nullptr, &onlyActive, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(keys(onlyActive), keys(active));

    // Ethernet 2 has the same device and type as Ethernet, so the earlier service stands for both.
    // The Bluetooth service is not wired and adds nothing.
    mac::Array inOrder = TeskLibWiredInterfacesInServiceOrder(*store_);
    ASSERT_EQ(inOrder.size(), 1u) << "one entry per device and type";
    EXPECT_EQ(inOrder[0]["GUID"].asString(), kEth);
}

TEST_F(DynamicStoreReadersTest, RegistryAncestry) {
    struct Case {
        const char* bsd;
        bool bluetooth;
        bool ioResources;
    } cases[] = {
        {"en0", false, false},
        {"en5", true, false},
        {"en9", false, true},
        {"en42", true, false}, // no registry entry: counts as Bluetooth, so never wired
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bsd);
        EXPECT_EQ(TeskLibHasBluetoothParent(c.bsd), c.bluetooth);
        EXPECT_EQ(TeskLibHasIOResourcesAncestor(c.bsd), c.ioResources);
    }
    auto iface = TeskLibCopyInterfaceWithBSDName("en1");
    ASSERT_TRUE(iface.has_value());
    EXPECT_EQ(iface->interfaceType(), "IEEE80211");
    EXPECT_EQ(TeskLibCopyInterfaceWithBSDName("en0")->interfaceType(), "Ethernet");
    EXPECT_FALSE(TeskLibCopyInterfaceWithBSDName("ppp0").has_value());
}

} // namespace
