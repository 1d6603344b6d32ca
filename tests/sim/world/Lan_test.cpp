// The LANs of the world's routers as the Mac meets them: what a lease gives, when a service counts
// as attached to a router, and the helper's refresh of cabled services.

#include "world/Lan.h"

#include "mac/WorldState.h"
#include "mac/sysconfig/NetworkWorld.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace sim::lan {
namespace {

using mac::Value;

// The refresh test compares this service's whole state with the lease leaseState gives for
// 00:1C:42:AA:BB:01, so the id and the hardware address of en0 in the small world must stay in
// step.
constexpr const char* kEthernet = "8A1C0E3E-0F4B-4B1E-9C55-3A2D1E0B0001"; // en0, 00:1C:42:AA:BB:01
constexpr const char* kWiFi = "8A1C0E3E-0F4B-4B1E-9C55-3A2D1E0B0002";     // en1

// Tests copy this router and change one property at a time. dhcp and onAir are left at their
// defaults, which must mean a router that serves and leases: the refresh test expects a lease
// straight after publishing it.
Lan homeLan() {
    Lan lan;
    lan.name = "home";
    lan.address = "192.168.0.1";
    lan.macAddress = "00:1A:2B:3C:4D:5E";
    lan.endpoint = "127.0.0.9:8080";
    return lan;
}

// googletest builds a new fixture for each test, so root_ gives each one a world of its own and no
// cable, published LAN or changed service carries over.
class LanTest : public ::testing::Test {
protected:
    // Reads the Network document anew on each call, so tests call it again after a refresh rather
    // than keep an earlier result.
    Value service(const std::string& id) const { return mac::WorldState::read("Network")["Services"][id]; }
    // Edits one service inside WorldState::update, so the change lands in the same document that
    // refreshWiredServices and service() work from.
    void setService(const std::string& id, const std::function<void(Value&)>& change) {
        mac::WorldState::update(
            "Network", [&](Value& doc) { change(doc.mutableDictionary()["Services"].mutableDictionary()[id]); });
    }

    testsupport::TempRoot root_;
};

TEST_F(LanTest, ALeaseCarriesTheRoutersSignatureAndAnOffServerGivesALinkLocalAddress) {
    const Value lease = leaseState(homeLan(), "00:1C:42:AA:BB:01");
    EXPECT_EQ(lease["IPv4"]["Addresses"], Value::array({"192.168.0.101"}));
    EXPECT_EQ(lease["IPv4"]["SubnetMasks"], Value::array({"255.255.255.0"}));
    EXPECT_EQ(lease["IPv4"]["Router"].asString(), "192.168.0.1");
    EXPECT_EQ(lease["IPv4"]["NetworkSignature"].asString(),
              "IPv4.Router=192.168.0.1;IPv4.RouterHardwareAddress=00:1A:2B:3C:4D:5E");
    EXPECT_EQ(lease["DNS"]["ServerAddresses"], Value::array({"192.168.0.1"}));

    Lan off = homeLan();
    off.dhcp = false;
    const Value self = leaseState(off, "00:1C:42:AA:BB:01");
    EXPECT_EQ(self["IPv4"]["Addresses"], Value::array({"169.254.77.101"}));
    EXPECT_FALSE(self["IPv4"].contains("Router"));
    EXPECT_FALSE(self.contains("DNS"));
    // The host part steps aside when it would be the router's own.
    EXPECT_EQ(hostAddress("10.0.0.101", "00:1C:42:AA:BB:01"), "10.0.0.102");
}

TEST_F(LanTest, AServiceIsAttachedWhenItsStateNamesTheRouterAndItsHardwareAddress) {
    const Value lease = leaseState(homeLan(), "00:1C:42:AA:BB:01");
    // A copy that loses its signature but keeps its Router, so attached() has the address alone to
    // go by and must accept it.
    Value unsigned_ = lease;
    unsigned_.mutableDictionary()["IPv4"].erase("NetworkSignature");
    Value otherRouter = lease;
    // Same address, other hardware: the fifth byte is 7A instead of 4D. With a signature present,
    // an equal router address is not enough.
    otherRouter.mutableDictionary()["IPv4"].set("NetworkSignature",
                                                networkSignature("192.168.0.1", "00:1A:2B:3C:7A:5E"));
    struct Case {
        const char* what;
        Value state;
        bool enabled;
        bool attached;
    } cases[] = {
        {"its own lease", lease, true, true},
        {"a state without signature names only the address", unsigned_, true, true},
        {"another router at the same address", otherRouter, true, false},
        {"a switched-off service", lease, false, false},
        {"no state", Value(), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The smallest Network document attached() can search: one service, "a", with the two
        // entries the cases vary, Enabled and State.
        Value network = Value::dictionary(
            {{"Services",
              Value::dictionary({{"a", Value::dictionary({{"Enabled", c.enabled}, {"State", c.state}})}})}});
        EXPECT_EQ(attached(network, "192.168.0.1", "00:1A:2B:3C:4D:5E"), c.attached);
    }
    // A null document holds no services, so the answer is no rather than an error.
    EXPECT_FALSE(attached(Value(), "192.168.0.1", "00:1A:2B:3C:4D:5E"));
}

TEST_F(LanTest, TheRefreshGivesACabledServiceItsLeaseAndRoutesToItsRouter) {
    publish(homeLan());
    ASSERT_TRUE(setCable(kEthernet, "home"));
    // The refresh answers with a dictionary from service id to the address given; a service
    // without a cable has no entry in it.
    const Value renewed = refreshWiredServices();
    EXPECT_EQ(renewed[kEthernet].asString(), "192.168.0.101");
    EXPECT_FALSE(renewed.contains(kWiFi)) << "the Wi-Fi service is not the cable's";
    // Comparing the whole state also shows that the refresh used the service's own hardware
    // address and the router's, not just the right network.
    EXPECT_EQ(service(kEthernet)["State"], leaseState(homeLan(), "00:1C:42:AA:BB:01"));
    EXPECT_EQ(mac::WorldState::read("Endpoints")["192.168.0.1:80"].asString(), "127.0.0.9:8080");
    // The dynamic store passes the signature through, where the router client reads it.
    const Value network = mac::WorldState::read("Network");
    // The store's contents are built from the preferences and the network document together; the
    // signature is in the state part, so it has to survive that step to reach a client.
    const mac::Dictionary store =
        mac::sysconfig::dynamicStoreContents(mac::sysconfig::preferencesFromNetwork(network), network);
    EXPECT_EQ(store.at(std::string("State:/Network/Service/") + kEthernet + "/IPv4")["NetworkSignature"].asString(),
              networkSignature("192.168.0.1", "00:1A:2B:3C:4D:5E"));

    // The router moves its LAN while it reboots: the lease stands until it is back, then follows.
    Lan moved = homeLan();
    moved.address = "192.168.1.1";
    // Off the air but still published, unlike a withdrawn router: the refresh then leaves the old
    // state alone instead of removing it.
    moved.onAir = false;
    publish(moved);
    refreshWiredServices();
    EXPECT_EQ(service(kEthernet)["State"]["IPv4"]["Router"].asString(), "192.168.0.1");
    moved.onAir = true;
    publish(moved);
    refreshWiredServices();
    // Only the network part follows the router, from 192.168.0 to 192.168.1; the host part stays
    // 101, as it comes from the same hardware address.
    EXPECT_EQ(service(kEthernet)["State"]["IPv4"]["Addresses"], Value::array({"192.168.1.101"}));
    EXPECT_EQ(mac::WorldState::read("Endpoints")["192.168.1.1:80"].asString(), "127.0.0.9:8080");
}

TEST_F(LanTest, WithoutACableOrARouterAtItsEndAServiceHasNoState) {
    // Without a state to begin with, the first check below would pass even if the refresh did
    // nothing.
    ASSERT_TRUE(service(kEthernet)["State"].isDictionary()) << "the small world starts with a wired address";
    refreshWiredServices();
    EXPECT_FALSE(service(kEthernet).contains("State")) << "no cable";

    // setCable checks the service, not the LAN: a name no router has published is accepted, and
    // the refresh finds nobody at the other end.
    ASSERT_TRUE(setCable(kEthernet, "attic"));
    refreshWiredServices();
    EXPECT_FALSE(service(kEthernet).contains("State")) << "a cable to a router that does not serve";

    publish(homeLan());
    ASSERT_TRUE(setCable(kEthernet, "home"));
    // Cable and router are both good here, so the switch alone can be why the refresh gives no
    // state.
    setService(kEthernet, [](Value& s) { s.set("Enabled", false); });
    refreshWiredServices();
    EXPECT_FALSE(service(kEthernet).contains("State")) << "a switched-off service";

    // Switched on again, so that the missing state below is down to the withdrawn router.
    setService(kEthernet, [](Value& s) { s.set("Enabled", true); });
    withdraw("home");
    refreshWiredServices();
    EXPECT_FALSE(service(kEthernet).contains("State")) << "the router stopped";
    EXPECT_FALSE(setCable("no-such-service", "home"));
}

TEST_F(LanTest, AManuallyConfiguredServiceKeepsItsAddressesOnTheCable) {
    publish(homeLan());
    ASSERT_TRUE(setCable(kEthernet, "home"));
    setService(kEthernet, [](Value& s) {
        s.mutableDictionary()["Configuration"].set("IPv4",
                                                   Value::dictionary({{"ConfigMethod", "Manual"},
                                                                      {"Addresses", Value::array({"192.168.0.50"})},
                                                                      {"SubnetMasks", Value::array({"255.255.255.0"})},
                                                                      {"Router", "192.168.0.1"}}));
    });
    refreshWiredServices();
    const Value ipv4 = service(kEthernet)["State"]["IPv4"];
    EXPECT_EQ(ipv4["Addresses"], Value::array({"192.168.0.50"}));
    // The signature comes from the router on the cable even though the address does not, so
    // attached() can still tell this router from another at 192.168.0.1.
    EXPECT_EQ(ipv4["NetworkSignature"].asString(), networkSignature("192.168.0.1", "00:1A:2B:3C:4D:5E"));
}

} // namespace
} // namespace sim::lan
