// LAN/WAN subnet clashes: the test, the move of the LAN to the neighbouring subnet, and the Mac
// following the router to its new address.

#include "engine/SubnetConflicts.h"

#include "Isp.h"
#include "WanWorld.h"
#include "engine/WanConfiguration.h"

#include <gtest/gtest.h>

namespace {

using namespace enginetest;
namespace Core = Zek::Kelmarstrand_HNAP1;

TEST(SubnetsConflict, AddressesAgreeingUnderBothMasksOrAWanInsideTheLanClash) {
    struct Case {
        const char *lan, *lanMask, *wan, *wanMask;
        bool conflict;
    } cases[] = {
        {"192.168.1.1", "255.255.255.0", "192.168.1.50", "255.255.255.0", true},
        // The union of the masks is /24, which tells a /24 LAN from the WAN's wider network around it.
        {"192.168.1.1", "255.255.255.0", "192.168.0.5", "255.255.0.0", false},
        // The router's own WAN address inside its /16 LAN clashes, though the union tells the /24s apart.
        {"192.168.0.1", "255.255.0.0", "192.168.5.5", "255.255.255.0", true},
        {"192.168.0.1", "255.255.0.0", "192.168.0.5", "255.255.255.0", true},
        {"192.168.0.1", "0.0.0.0", "192.168.5.5", "255.255.255.0", false}, // a LAN without a mask holds nothing
        {"10.1.2.3", "255.255.0.0", "10.1.200.9", "255.255.0.0", true},
        {"192.168.1.1", "255.255.255.0", "192.168.2.5", "255.255.255.0", false},
        {"192.168.1.1", "255.255.255.0", "10.0.0.5", "255.0.0.0", false},
        {"192.168.1.1", "255.255.255.0", "127.0.0.1", "255.0.0.0", true}, // loopback always clashes
        {"192.168.1.1", "255.255.255.0", "127.0.0.1", "0.0.0.0", true},
        {"192.168.1.1", "255.255.255.0", "0.0.0.0", "0.0.0.0", false}, // no WAN address yet
        {"192.168.1.1", "255.255.255.0", "192.168.1.7", "0.0.0.0", true},
    };
    for (const auto& c : cases) {
        // All rows share one expectation line, so the trace is what names the failing row.
        SCOPED_TRACE(std::string(c.lan) + "/" + c.lanMask + " vs " + c.wan + "/" + c.wanMask);
        EXPECT_EQ(SubnetsConflict(addressOf(c.lan), addressOf(c.lanMask), addressOf(c.wan), addressOf(c.wanMask)),
                  c.conflict);
    }
}

// Fills a LAN request with the addresses that should move and with a lease time and a device name
// that should not, so one request shows both.
Core::SetRouterLanSettings2 lanRequest(const std::string& router, const std::string& mask, const std::string& first,
                                       const std::string& last, const std::string& reserved) {
    Core::SetRouterLanSettings2 request;
    request.SetRouterIPAddress(Zek::IPv4Address(addressOf(router)));
    request.SetRouterSubnetMask(Zek::IPv4Address(addressOf(mask)));
    request.SetIPAddressFirst(Zek::IPv4Address(addressOf(first)));
    request.SetIPAddressLast(Zek::IPv4Address(addressOf(last)));
    request.SetLeaseTime(1440);
    Core::DHCPReservationArray reservations;
    // The entry writes through to the array it came from: the values set on it below are read back
    // later from the request's reservations.
    Core::DHCPReservation entry = reservations.Append();
    entry.SetDeviceName("printer");
    entry.SetIPAddress(Zek::IPv4Address(addressOf(reserved)));
    // Set only after the entry is complete, so the request does not depend on later writes to the
    // entry reaching it.
    request.SetDHCPReservations(reservations);
    return request;
}

TEST(ShiftRouterLanSubnet, FlipsTheLowestNetworkBitOfTheThirdOctetElseTheFourth) {
    struct Case {
        const char *router, *mask, *first, *last, *reserved;
        // False only in the last row, where the third and fourth mask octets are both 0 and there
        // is no bit to flip. The expected columns then repeat the old addresses, because the
        // request must stay as it was.
        bool moved;
        // Flipping one bit undoes itself when repeated, so the first two rows are each other's
        // reverse.
        const char *newRouter, *newFirst, *newLast, *newReserved;
    } cases[] = {
        {"192.168.1.1", "255.255.255.0", "192.168.1.100", "192.168.1.149", "192.168.1.120", true, "192.168.0.1",
         "192.168.0.100", "192.168.0.149", "192.168.0.120"},
        {"192.168.0.1", "255.255.255.0", "192.168.0.100", "192.168.0.149", "192.168.0.120", true, "192.168.1.1",
         "192.168.1.100", "192.168.1.149", "192.168.1.120"},
        {"192.168.2.1", "255.255.254.0", "192.168.2.10", "192.168.3.200", "192.168.3.5", true, "192.168.0.1",
         "192.168.0.10", "192.168.1.200", "192.168.1.5"},
        {"10.0.0.1", "255.255.255.240", "10.0.0.2", "10.0.0.14", "10.0.0.9", true, "10.0.1.1", "10.0.1.2", "10.0.1.14",
         "10.0.1.9"},
        {"10.0.0.1", "255.255.0.128", "10.0.0.2", "10.0.0.14", "10.0.0.9", true, "10.0.0.129", "10.0.0.130",
         "10.0.0.142", "10.0.0.137"},
        {"172.16.0.1", "255.255.0.0", "172.16.0.100", "172.16.0.200", "172.16.0.150", false, "172.16.0.1",
         "172.16.0.100", "172.16.0.200", "172.16.0.150"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.router) + "/" + c.mask);
        Core::SetRouterLanSettings2 request = lanRequest(c.router, c.mask, c.first, c.last, c.reserved);
        EXPECT_EQ(ShiftRouterLanSubnet(&request), c.moved);
        EXPECT_EQ(request.GetRouterIPAddress().ToString(), c.newRouter);
        // The mask decides which bit is flipped but must not change itself.
        EXPECT_EQ(request.GetRouterSubnetMask().ToString(), c.mask);
        EXPECT_EQ(request.GetIPAddressFirst().ToString(), c.newFirst);
        EXPECT_EQ(request.GetIPAddressLast().ToString(), c.newLast);
        EXPECT_EQ(request.GetLeaseTime(), 1440);
        const Core::DHCPReservationArray reservations = request.GetDHCPReservations();
        // ASSERT, because the next lines dereference Begin(), which needs an element.
        ASSERT_EQ(reservations.Size(), 1);
        EXPECT_EQ((*reservations.Begin()).GetIPAddress().ToString(), c.newReserved);
        EXPECT_STREQ((*reservations.Begin()).GetDeviceName(), "printer");
    }
}

// Adds a router whose WAN already lies inside its LAN. Tests that want another layout call
// startLanRouter directly.
class SubnetMove : public WanWorld {
protected:
    // A router behind another router on its own subnet, with a reserved address.
    simrouter::RouterSim& startBehindRouter(const mac::Value& lan = mac::Value()) {
        mac::Value overrides = mac::Value::dictionary(
            {{"LAN", mac::Value::dictionary({{"DHCPReservations", mac::Value::array({mac::Value::dictionary(
                                                                      {{"DeviceName", "printer"},
                                                                       {"IPAddress", "192.168.0.120"},
                                                                       {"MacAddress", "00:11:22:33:44:55"}})})}})}});
        // Merged into the LAN part instead of replacing it, so a test that only changes the mask
        // keeps the reservation. The default argument is no dictionary and skips the merge.
        if (lan.isDictionary())
            simrouter::deepMerge(overrides, mac::Value::dictionary({{"LAN", lan}}));
        return startLanRouter("behind-router.plist", overrides);
    }
};

TEST_F(SubnetMove, AWanInsideTheLanMovesTheLanAndTheMacFollows) {
    useHelper();
    startBehindRouter();
    EXPECT_EQ(ConfigureWANDidezezion(&shared_), 0);

    const mac::Value lan = routerState("LAN");
    EXPECT_EQ(lan["RouterIPAddress"].asString(), "192.168.1.1");
    EXPECT_EQ(lan["RouterSubnetMask"].asString(), "255.255.255.0");
    EXPECT_EQ(lan["IPAddressFirst"].asString(), "192.168.1.100");
    EXPECT_EQ(lan["IPAddressLast"].asString(), "192.168.1.149");
    EXPECT_EQ(lan["DHCPReservations"].at(0)["IPAddress"].asString(), "192.168.1.120");
    EXPECT_EQ(lan["DHCPReservations"].at(0)["DeviceName"].asString(), "printer");
    // The engine's own idea of the address has to move together with the router, and further down
    // the Mac's wired adapter has to show the same one.
    EXPECT_EQ(shared_.routerIP, addressOf("192.168.1.1"));
    EXPECT_TRUE(owner_.hasInternet());
    EXPECT_NE(logText().find("Polling for WAN connection after subnet change.\r\n"), std::string::npos);
    // Looked up after the move, so it reflects the renewed address and not one read before.
    const auto adapter = TeskLibAdapterInfo::adapterWithServiceID(nettest::kEth);
    ASSERT_TRUE(adapter && adapter->routerIP());
    EXPECT_EQ(*adapter->routerIP(), "192.168.1.1");
}

TEST_F(SubnetMove, NoClashLeavesTheLanAlone) {
    startLanRouter("factory-fresh.plist");
    // The 1 means that there was nothing to do. It is not an error, so a caller must not treat
    // every result other than 0 as a failure.
    EXPECT_EQ(EnsureHotspotSubnetsDoNotConflictWithWAN(&shared_), 1);
    EXPECT_TRUE(lanRouter().calls("SetRouterLanSettings2").empty());
    EXPECT_EQ(shared_.routerIP, kLanRouterAddress);
}

TEST_F(SubnetMove, ALanThatCannotMoveIsNotWrittenAndTheClashIsReported) {
    // A /16 LAN holding the WAN's address: there is no neighbouring subnet to move to.
    startBehindRouter(mac::Value::dictionary({{"RouterSubnetMask", "255.255.0.0"}}));
    // With 0 in the third and fourth mask octet, ShiftRouterLanSubnet answers false, as in the
    // last row of its table, and the move ends before anything is sent.
    EXPECT_EQ(EnsureHotspotSubnetsDoNotConflictWithWAN(&shared_), kSetupResultSubnetConflictLeft);
    EXPECT_TRUE(lanRouter().calls("SetRouterLanSettings2").empty());
    EXPECT_EQ(shared_.routerIP, kLanRouterAddress);
    EXPECT_NE(logText().find("cannot move out of the WAN's subnet"), std::string::npos);
}

// The four ways a WAN can lie beside the factory LAN 192.168.0.1: the engine's check and the router's own
// view of its WAN (no Internet while the WAN lies inside the LAN) take the same rule.
struct ClashCase {
    // Also becomes the suffix of the test's name, so it must be unique in the list and hold only
    // letters, digits or underscores, as GoogleTest requires.
    const char* name;
    const char* lanMask;
    const char* wan;
    const char* wanMask;
    // Expected from the engine's check and from the simulated router alike.
    bool conflict;
    // What EnsureHotspotSubnetsDoNotConflictWithWAN answers; none for the move (AWanInsideTheLanMoves... above).
    std::optional<SetupResultCode> ensured;
};

// GoogleTest finds this through the parameter's namespace and prints the name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const ClashCase& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base next
// to the one SubnetMove already has.
class SubnetClash : public SubnetMove, public ::testing::WithParamInterface<ClashCase> {};

TEST_P(SubnetClash, TheNetworksClashWhenEqualUnderTheLongerMaskOrWhenTheWanLiesInsideTheLan) {
    const ClashCase& c = GetParam();
    startLanRouter("factory-fresh.plist",
                   mac::Value::dictionary(
                       {{"LAN", mac::Value::dictionary({{"RouterSubnetMask", c.lanMask}})},
                        {"ISP", mac::Value::dictionary({{"WANAddress", c.wan}, {"WANSubnetMask", c.wanMask}})}}));
    Core::GetRouterLanSettings2Response lan;
    // Starts as the opposite of the expected answer, so a check that returns 0 without writing the
    // flag fails the test.
    bool conflict = !c.conflict;
    EXPECT_EQ(CheckHotspotSubnetsConflictWithWAN(&shared_, &lan, &conflict), 0);
    EXPECT_EQ(conflict, c.conflict);
    // The LAN settings the check read are handed back to the caller, here recognised by the mask
    // the case set.
    EXPECT_EQ(lan.GetRouterSubnetMask().ToString(), c.lanMask);
    const mac::Value wan = simrouter::evaluateWan(lanRouter().state(), false);
    EXPECT_EQ(wan["IPAddress"].asString(), c.wan);
    EXPECT_EQ(wan["LanConflict"].asBool(), c.conflict) << "the router takes the same rule";
    EXPECT_EQ(wan["Internet"].asBool(), !c.conflict);
    if (!c.ensured)
        return;
    EXPECT_EQ(EnsureHotspotSubnetsDoNotConflictWithWAN(&shared_), *c.ensured);
    // The three cases that get here write nothing for two reasons: two have no clash, and in the
    // third the LAN cannot move.
    EXPECT_TRUE(lanRouter().calls("SetRouterLanSettings2").empty());
    EXPECT_EQ(shared_.routerIP, kLanRouterAddress);
}

INSTANTIATE_TEST_SUITE_P(
    FourCases, SubnetClash,
    ::testing::Values(ClashCase{"SameSubnet", "255.255.255.0", "192.168.0.57", "255.255.255.0", true, std::nullopt},
                      ClashCase{"LanInsideTheWansWiderNetwork", "255.255.255.0", "192.168.1.5", "255.255.0.0", false,
                                kSetupResultNoEffect},
                      // A /16 LAN has no neighbouring subnet to move to: the clash is reported, nothing sent.
                      ClashCase{"WanInsideTheLansWiderNetwork", "255.255.0.0", "192.168.5.5", "255.255.255.0", true,
                                kSetupResultSubnetConflictLeft},
                      ClashCase{"Apart", "255.255.255.0", "203.0.113.17", "255.255.255.0", false,
                                kSetupResultNoEffect}),
    [](const ::testing::TestParamInfo<ClashCase>& info) { return std::string(info.param.name); });

TEST_F(SubnetMove, AWanOnLoopbackAlwaysClashes) {
    startLanRouter("factory-fresh.plist",
                   mac::Value::dictionary({{"ISP", mac::Value::dictionary({{"WANAddress", "127.0.0.1"},
                                                                           {"WANSubnetMask", "255.0.0.0"}})}}));
    Core::GetRouterLanSettings2Response lan;
    bool conflict = false;
    EXPECT_EQ(CheckHotspotSubnetsConflictWithWAN(&shared_, &lan, &conflict), 0);
    EXPECT_TRUE(conflict);
    EXPECT_EQ(lan.GetRouterIPAddress().ToString(), "192.168.0.1");
}

TEST_F(SubnetMove, AFailedWanReadIsReturnedWithoutALanRead) {
    startLanRouter("factory-fresh.plist");
    // Makes the first GetWanSettings call fail, which is the one the check below sends.
    lanRouter().addFault({.method = "GetWanSettings", .call = 1});
    Core::GetRouterLanSettings2Response lan;
    // Starts as true so that the EXPECT_FALSE below proves the flag is cleared even when the check
    // fails.
    bool conflict = true;
    EXPECT_LT(CheckHotspotSubnetsConflictWithWAN(&shared_, &lan, &conflict), 0);
    EXPECT_FALSE(conflict);
    // The WAN is read before the LAN, so its failure saves the second request.
    EXPECT_TRUE(lanRouter().calls("GetRouterLanSettings2").empty());
}

} // namespace
