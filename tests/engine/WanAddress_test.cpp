// The router's WAN address, read the way the WAN link needs, and the wait for one.

#include "engine/WanAddress.h"

#include "WanWorld.h"

#include <gtest/gtest.h>

namespace {

using namespace enginetest;

class WanAddress : public WanWorld {};

// The link type alone selects the request. The named method must be called once and the total must
// also be one, so a read that tried several methods in turn would fail.
TEST_F(WanAddress, EachLinkReadsItsOwnSettings) {
    struct Case {
        const char* scenario;
        RouterType link;
        const char* method;
    } cases[] = {
        {"factory-fresh.plist", RouterType::Router, "GetWanSettings"},
        {"dsl-line.plist", RouterType::DSLRouterRJ11, "DSLRouter/GetDSLSettings"},
        {"dsl-line.plist", RouterType::DSLRouterRJ45, "DSLRouter/GetWANSettings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        routers_.clear();
        startLanRouter(c.scenario);
        shared_.wanLinkRouterType = c.link;
        // The value 7 is a marker that no expected address or mask equals, so an out value left
        // untouched is noticed.
        std::uint32_t address = 7, mask = 7;
        EXPECT_EQ(CheckForWANIP(&shared_, &address, &mask), 0);
        EXPECT_EQ(lanRouter().calls(c.method).size(), 1u);
        EXPECT_EQ(methods(kLanRouter).size(), 1u);
        if (c.link == RouterType::Router) {
            EXPECT_EQ(address, addressOf("203.0.113.17"));
            EXPECT_EQ(mask, addressOf("255.255.255.0"));
        }
    }
}

// An unknown router type returns 0 with the outs unchanged and no request sent, so a result of 0
// does not by itself mean that an address was read. A failed read returns a negative code and
// leaves the outs alone as well.
TEST_F(WanAddress, AnUnknownRouterOrAFailedReadLeavesTheOuts) {
    startLanRouter("factory-fresh.plist");
    shared_.wanLinkRouterType = RouterType::UnknownRouter;
    std::uint32_t address = 7, mask = 7;
    EXPECT_EQ(CheckForWANIP(&shared_, &address, &mask), 0);
    EXPECT_EQ(address, 7u);
    EXPECT_TRUE(methods(kLanRouter).empty());
    EXPECT_NE(logText().find("Could not identify router type.\r\n"), std::string::npos);

    shared_.wanLinkRouterType = RouterType::Router;
    // The unknown type sent no request, so the read below is this router's first GetWanSettings
    // call and meets the fault.
    lanRouter().addFault({.method = "GetWanSettings", .call = 1});
    EXPECT_LT(CheckForWANIP(&shared_, &address, &mask), 0);
    EXPECT_EQ(address, 7u);
    EXPECT_EQ(mask, 7u);
}

TEST_F(WanAddress, HasNoWANIPAddressAnswersNoWhenTheWanHasOne) {
    startLanRouter("factory-fresh.plist");
    EXPECT_EQ(HasNoWANIPAddress(&shared_), 0);
    routers_.clear();
    startLanRouter("factory-fresh.plist", mac::Value::dictionary({{"Link", "None"}}));
    EXPECT_EQ(HasNoWANIPAddress(&shared_), 1);
}

TEST_F(WanAddress, WaitForWANIPAddressAsksEveryFiveSeconds) {
    startLanRouter("factory-fresh.plist", mac::Value::dictionary({{"Link", "None"}}));
    const std::uint64_t start = mac::Clock::monotonicMs();
    // The looks come at 0, 5 and 10 seconds; the wait ends once 12 seconds are used up, and the
    // answer 1 means there is still no address.
    EXPECT_EQ(WaitForWANIPAddress(&shared_, 12000), 1);
    EXPECT_GE(mac::Clock::monotonicMs() - start, 12000u);
    EXPECT_EQ(lanRouter().calls("GetWanSettings").size(), 3u) << "at 0, 5 and 10 s";

    // The cable goes in during the first wait: the second look finds the address.
    int questions = 0;
    // The hook runs whenever the wait asks about cancelling, and its second run plugs the cable
    // in.
    owner_.onMessage("isCancelling", [&] {
        if (++questions == 2)
            lanRouter().updateState([](mac::Value& state) { state.set("Link", "RJ45"); });
    });
    questions = 0;
    EXPECT_EQ(WaitForWANIPAddress(&shared_, 60000), 0);
    // The router's call list still holds the three looks of the first wait, so 5 means that the
    // second wait took two.
    EXPECT_EQ(lanRouter().calls("GetWanSettings").size(), 5u);
}

} // namespace
