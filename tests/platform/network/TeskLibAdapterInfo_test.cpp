/*
 * Checks adapter records read from a service world, the shared session behind them, the watch for
 * IPv4 changes and the arithmetic that finds a free subnet. The fixture puts its world in place
 * first and initializes the library after that; tests then enumerate adapters, change the live
 * state or the stored document, and look again. A record is a snapshot: later changes show up in a
 * new lookup or after populateIPInfo. The watch test also needs the main loop to run before a
 * change is heard. The subnet and UUID tests use no world.
 */
#include "platform/network/TeskLibAdapterInfo.h"

#include "mac/MainLoop.h"
#include "mac/NotificationCenter.h"
#include "mac/WorldState.h"
#include "mac/sysconfig/NetworkWorld.h"
#include "platform/network/NetworkWorlds.h"
#include "platform/network/TeskLibNetworkHelpers.h"
#include "platform/network/TeskLibSCSession.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace nettest;
using Strings = std::vector<std::string>;

// Keeps the order of the records, and writes "?" for one without an identifier so that it shows in
// a comparison instead of vanishing.
Strings ids(const std::vector<TeskLibAdapterInfoRef>& records) {
    Strings out;
    for (const auto& r : records)
        out.push_back(r->guid().value_or("?"));
    return out;
}

// Gives null when no record matches, so callers assert on the result before using it.
TeskLibAdapterInfoRef find(const std::vector<TeskLibAdapterInfoRef>& records, const std::string& id) {
    for (const auto& r : records)
        if (r->hasGUID(id))
            return r;
    return nullptr;
}

class AdapterInfoTest : public ::testing::Test {
protected:
    // Static because it runs in the initializer of root_, while the fixture is still being built.
    // It adds a disabled Ethernet service and an order entry with no service behind it; each
    // changed dictionary is stored back into its parent, innermost first.
    static mac::Value world() {
        mac::Value w = standardWorld();
        mac::Value network = w["Network"];
        mac::Value services = network["Services"];
        mac::Value eth2 = ethernet("Thunderbolt Ethernet", "en3", "00:1C:42:AA:BB:03");
        eth2.set("Enabled", false);
        services.set(kEth2, eth2);
        network.set("Services", services);
        // A service the order still names but that was deleted.
        network.set("ServiceOrder", mac::Value::array({kEth, "SVC-GONE", kWiFi, kPPPoE, kVPN, kEth2}));
        w.set("Network", network);
        return w;
    }

    // root_ is a member and exists by now, so the library starts up with the test world already in
    // place.
    void SetUp() override { TeskLibInitialize(); }

    testsupport::TempRoot root_{world()};
};

TEST_F(AdapterInfoTest, EnumerationKeepsServiceOrderAndFiltersOnTheTopLevelInterfaceType) {
    // The order names six services and five come out: "SVC-GONE" is skipped without leaving a gap
    // or ending the list.
    EXPECT_EQ(ids(TeskLibAdapterInfo::enumerateAdapters(std::nullopt)), (Strings{kEth, kWiFi, kPPPoE, kVPN, kEth2}));
    auto wired = TeskLibAdapterInfo::enumerateWiredAdapters();
    // Wi-Fi also calls itself Ethernet inside its configuration, so its absence here shows that
    // the top-level type decides.
    EXPECT_EQ(ids(wired), (Strings{kEth, kEth2}));
    EXPECT_TRUE(wired[0]->isActive());
    EXPECT_FALSE(wired[1]->isActive()) << "a disabled service is still listed";
    EXPECT_EQ(ids(TeskLibAdapterInfo::enumerateWirelessAdapters()), (Strings{kWiFi}));
    EXPECT_TRUE(TeskLibAdapterInfo::enumerateAdapters(std::string("FireWire")).empty());
}

TEST_F(AdapterInfoTest, RecordsCarryTheConfiguredAndLiveFieldsOfTheirService) {
    auto all = TeskLibAdapterInfo::enumerateAdapters(std::nullopt);
    auto eth = find(all, kEth);
    ASSERT_TRUE(eth);
    EXPECT_EQ(eth->friendlyName().value_or(""), "Ethernet");
    EXPECT_EQ(eth->bsdName().value_or(""), "en0");
    EXPECT_EQ(eth->serviceName().value_or(""), "Ethernet");
    EXPECT_EQ(eth->type().value_or(""), "Ethernet");
    EXPECT_EQ(eth->macAddress().value_or(""), "00:1C:42:AA:BB:01");
    EXPECT_TRUE(eth->hasMACAddress("00:1C:42:AA:BB:01"));
    // The configuration says no more than DHCP, so this address can come only from the live state.
    EXPECT_EQ(eth->ipAddresses().value_or(Strings{}), Strings{"10.0.1.23"});
    EXPECT_EQ(eth->subnetMasks().value_or(Strings{}), Strings{"255.255.255.0"});
    EXPECT_EQ(eth->routerIP().value_or(""), "10.0.1.1");
    EXPECT_EQ(eth->dnsList().value_or(Strings{}), Strings{"10.0.1.1"});
    EXPECT_TRUE(eth->hasPower());
    // -1 means that the status does not apply, unlike the 0 of the PPPoE service below, which can
    // connect but has not.
    EXPECT_EQ(eth->linkStatus(), -1) << "an Ethernet service is no network connection";

    auto wifi = find(all, kWiFi);
    ASSERT_TRUE(wifi);
    EXPECT_EQ(wifi->type().value_or(""), "IEEE80211");
    EXPECT_TRUE(wifi->hasPower());
    // Without live state the lists are present but empty, while the router, a single value, is
    // absent. Callers have to tell these two cases apart.
    ASSERT_TRUE(wifi->ipAddresses().has_value());
    EXPECT_TRUE(wifi->ipAddresses()->empty());
    EXPECT_TRUE(wifi->subnetMasks()->empty());
    EXPECT_TRUE(wifi->dnsList()->empty());
    EXPECT_FALSE(wifi->routerIP().has_value());

    auto pppoe = find(all, kPPPoE);
    ASSERT_TRUE(pppoe);
    EXPECT_EQ(pppoe->type().value_or(""), "PPP");
    // The PPP service has no "HardwareAddress", and its record keeps that as a missing value, not
    // an empty text.
    EXPECT_FALSE(pppoe->macAddress().has_value());
    EXPECT_EQ(pppoe->linkStatus(), 0) << "disconnected";
}

TEST_F(AdapterInfoTest, OddDynamicStoreValuesAndMissingWiFiPowerAreReadLeniently) {
    // Addresses come as a plain text and masks as a number, where lists are expected. The text is
    // taken as a list of one; the number gives an empty list.
    mac::sysconfig::DynamicStore::setValue(
        std::string("State:/Network/Service/") + kEth + "/IPv4",
        mac::Value::dictionary({{"Addresses", "10.0.1.99"}, {"SubnetMasks", 24}, {"Router", "10.0.1.1"}}));
    mac::WorldState::update(mac::sysconfig::kNetworkDocument, [](mac::Value& doc) {
        mac::Value services = doc["Services"];
        mac::Value svc = services[kWiFi];
        mac::Value config = svc["Configuration"];
        // An empty AirPort dictionary removes "PowerEnabled", and a Wi-Fi service without that key
        // counts as switched off.
        config.set("AirPort", mac::Value(mac::Dictionary{}));
        svc.set("Configuration", config);
        services.set(kWiFi, svc);
        doc.set("Services", services);
    });
    auto eth = TeskLibAdapterInfo::adapterWithServiceID(std::string(kEth));
    ASSERT_TRUE(eth);
    EXPECT_EQ(eth->ipAddresses().value_or(Strings{}), Strings{"10.0.1.99"});
    // The fallback {"x"} is not empty, so a missing list would fail here: the list has to be
    // present and empty.
    EXPECT_TRUE(eth->subnetMasks().value_or(Strings{"x"}).empty());
    EXPECT_FALSE(TeskLibAdapterInfo::adapterWithServiceID(std::string(kWiFi))->hasPower());
    // An unknown identifier and no identifier at all both give a null record.
    EXPECT_FALSE(TeskLibAdapterInfo::adapterWithServiceID(std::string("SVC-GONE")));
    EXPECT_FALSE(TeskLibAdapterInfo::adapterWithServiceID(std::nullopt));
}

TEST_F(AdapterInfoTest, PopulateReadsTheLiveStateAgain) {
    // The record is taken before the address is set, so it still lacks a router until
    // populateIPInfo reads the state again.
    auto wifi = TeskLibAdapterInfo::enumerateWirelessAdapters().at(0);
    ASSERT_TRUE(mac::sysconfig::setInterfaceIPv4("en1", {"192.168.0.105"}, {"255.255.255.0"}, "192.168.0.1"));
    EXPECT_FALSE(wifi->routerIP().has_value());
    wifi->populateIPInfo();
    EXPECT_EQ(wifi->routerIP().value_or(""), "192.168.0.1");
    EXPECT_EQ(wifi->ipAddresses().value_or(Strings{}), Strings{"192.168.0.105"});

    TeskLibAdapterInfo blank;
    blank.populateIPInfo(); // no identifier: nothing happens
    EXPECT_FALSE(blank.ipAddresses().has_value());
    // Every text or list that is missing is described as "N/A", so the dictionary has all its keys
    // even for a blank record. The numbers fall back to 0.
    mac::Value d = blank.descriptionDictionary();
    for (const char* key : {"FriendlyName", "BSDName", "ServiceName", "ServiceID", "Type", "IPAddresses", "SubnetMasks",
                            "RouterIP", "MACAddress", "DNSList"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(d[key].asString(), "N/A");
    }
    EXPECT_EQ(d["Active"], mac::Value(0));
    EXPECT_EQ(d["LinkStatus"], mac::Value(0));
    // A missing identifier or hardware address must not match an empty text, or blank records
    // would be found by accident.
    EXPECT_FALSE(blank.hasGUID("") || blank.hasMACAddress(""));
}

TEST_F(AdapterInfoTest, RouterAddressesPerType) {
    // The second wired service has no router and adds no entry. For Wi-Fi the result is an empty
    // list; without an interface type there is no list at all.
    EXPECT_EQ(WiredRouterAddresses().value_or(Strings{}), Strings{"10.0.1.1"});
    EXPECT_TRUE(WirelessRouterAddresses().value_or(Strings{"x"}).empty());
    EXPECT_FALSE(RouterAddressesForInterfaceType(std::nullopt).has_value());
}

TEST_F(AdapterInfoTest, GuardsNestOnOneThreadAndAnUnreadableConfigurationGivesNoAdapters) {
    {
        TeskLibSCSessionGuard outer(false, false);
        // Both guards share one session on this thread. Closing the inner one ends its own use,
        // while the preferences stay available to the outer one until the block ends.
        TeskLibSCSessionGuard inner(false, false);
        EXPECT_EQ(outer.error(), 0);
        EXPECT_EQ(inner.error(), 0);
        EXPECT_EQ(outer.preferences(), inner.preferences()) << "one nested session";
        EXPECT_EQ(TeskLibAdapterInfo::enumerateWiredAdapters().size(), 2u);
        EXPECT_EQ(inner.close(false), 0);
        EXPECT_FALSE(inner.isOpen());
        EXPECT_TRUE(outer.preferences());
    }
    EXPECT_FALSE(TeskLibSCPreferences()) << "the last close lets the session go";

    // The world document goes away and the preferences file holds text that cannot be parsed. This
    // comes after the first session has ended, so the new guard has to read again and reports an
    // error, and enumeration gives an empty list.
    std::filesystem::remove(mac::WorldState::file(mac::sysconfig::kNetworkDocument));
    root_.writeFile(mac::sysconfig::kPreferencesMacPath, "not a property list");
    TeskLibSCSessionGuard guard(false, false);
    EXPECT_NE(guard.error(), 0);
    EXPECT_FALSE(guard.preferences());
    EXPECT_TRUE(TeskLibAdapterInfo::enumerateAdapters(std::nullopt).empty());
}

TEST_F(AdapterInfoTest, TheIPv4WatchPostsTheChangedAdapter) {
    // Under the virtual clock the test can run the loop a second ahead. Resetting the loop here
    // and at the end keeps queued work from passing between tests.
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    mac::MainLoop::setMainThread();
    mac::MainLoop::main().reset();
    std::vector<std::pair<std::string, std::string>> heard; // service, changed key
    // The notification carries a record that already holds the new router. The callback refers to
    // the local list heard, so the observer is removed before the test returns.
    auto token = mac::NotificationCenter::defaultCenter().addObserver(
        kTeskLibAdapterIPv4ChangeNotification, [&](const mac::Notification& n) {
            auto record = std::any_cast<TeskLibAdapterInfoRef>(n.object);
            heard.emplace_back(record->guid().value_or(""), std::any_cast<std::string>(n.userInfo.at("ChangedKey")));
            EXPECT_EQ(record->routerIP().value_or(""), "192.168.0.1");
        });
    StartAdapterIPv4Notifications();
    // A second start must not add a second watch: one change is heard once, and the single stop
    // below is enough to silence it.
    StartAdapterIPv4Notifications();
    ASSERT_TRUE(mac::sysconfig::setInterfaceIPv4("en1", {"192.168.0.105"}, {"255.255.255.0"}, "192.168.0.1"));
    mac::MainLoop::main().runUntil(mac::Clock::monotonicMs() + 1000);
    ASSERT_EQ(heard.size(), 1u) << "one watch, however often it is started";
    EXPECT_EQ(heard[0].first, kWiFi);
    EXPECT_EQ(heard[0].second, std::string("State:/Network/Service/") + kWiFi + "/IPv4");

    StopAdapterIPv4Notifications();
    // Clearing the address is a real change, so the unchanged count shows that the watch has
    // stopped.
    mac::sysconfig::setInterfaceIPv4("en1", {}, {}, std::nullopt);
    mac::MainLoop::main().runUntil(mac::Clock::monotonicMs() + 1000);
    EXPECT_EQ(heard.size(), 1u);
    mac::NotificationCenter::defaultCenter().removeObserver(token);
    mac::MainLoop::main().reset();
}

TEST(SubnetHelpers, NextSubnetAddressStepsTheMasksLastOctet) {
    struct Case {
        const char *address, *mask;
        bool check;
        const char* expected;
    } cases[] = {
        {"192.168.1.1", "255.255.255.0", true, "192.168.2.1"},
        {"192.168.255.1", "255.255.255.0", true, "192.168.0.1"},
        {"10.0.0.5", "255.0.0.0", true, "11.0.0.5"},
        {"10.0.0.5", "255.255.255.128", true, "10.0.0.6"},
        {"10.0.0.128", "255.255.255.128", true, "10.0.0.0"},
        {"10.0.0.5", "0.0.0.0", false, "0.0.0.5"},
        {"10.0.0.5", "0.0.0.0", true, "10.0.0.5"},
        {"10.0.0.5", "255.0.255.0", true, "10.0.0.5"},
        {"not.an.address", "255.255.255.0", true, "not.an.address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " / " + c.mask);
        EXPECT_EQ(NextSubnetAddress(c.address, c.mask, c.check), c.expected);
    }
}

TEST(SubnetHelpers, IsSameOctetSubnetComparesUpToTheMasksLastOctet) {
    struct Case {
        const char *a, *b, *mask;
        bool same;
    } cases[] = {
        {"192.168.1.1", "192.168.1.200", "255.255.255.0", true},
        {"192.168.1.1", "192.168.2.1", "255.255.255.0", false},
        {"192.168.1.1", "192.168.1.2", "255.255.255.128", false},
        {"192.168.1.1", "192.168.1.1", "255.255.255.128", true},
        {"10.1.2.3", "10.9.9.9", "255.0.0.0", true},
        {"192.168.1.1", "", "255.255.255.0", false},
        {"192.168.1.1", "192.168.1.1", "0.0.0.0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b + " / " + c.mask);
        EXPECT_EQ(IsSameOctetSubnet(c.a, c.b, c.mask), c.same);
    }
}

TEST(SubnetHelpers, FindNonConflictingAddressEndsEvenWhenEverySubnetIsTaken) {
    EXPECT_EQ(FindNonConflictingAddress("192.168.1.1", Strings{"192.168.1.20", "192.168.2.7"}, "255.255.255.0"),
              "192.168.3.1");
    EXPECT_EQ(FindNonConflictingAddress("192.168.1.1", Strings{}, "255.255.255.0"), "192.168.1.1");
    EXPECT_EQ(FindNonConflictingAddress("192.168.1.1", Strings{"192.168.2.1"}, "255.255.255.0"), "192.168.1.1");
    // The mask has a gap, so stepping returns the same address; the search must give up instead of
    // trying it for ever.
    EXPECT_FALSE(FindNonConflictingAddress("192.168.1.1", Strings{"192.168.1.2"}, "255.0.255.0").has_value());
    // With no addresses to avoid, the unusable mask does not matter. A malformed start address, as
    // in the next check, is refused even then.
    EXPECT_EQ(FindNonConflictingAddress("192.168.1.1", std::nullopt, "bad"), "192.168.1.1");
    EXPECT_FALSE(FindNonConflictingAddress("192.168.1", std::nullopt, "255.255.255.0").has_value());

    Strings everySubnet;
    for (int i = 0; i < 256; ++i)
        everySubnet.push_back("192.168." + std::to_string(i) + ".9");
    EXPECT_FALSE(FindNonConflictingAddress("192.168.1.1", everySubnet, "255.255.255.0").has_value());
    // Entry i holds 192.168.i.9, so this frees exactly subnet 77. The search starts at 1 and gets
    // there after 76 steps.
    everySubnet.erase(everySubnet.begin() + 77);
    EXPECT_EQ(FindNonConflictingAddress("192.168.1.1", everySubnet, "255.255.255.0"), "192.168.77.1");
}

TEST(SubnetHelpers, UUIDTextsAreUpperCaseAndNew) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string uuid = NewUUIDString();
        // 36 characters are 32 hexadecimal digits and four hyphens. Position 14 opens the third
        // group and holds the version, 4 for a random UUID.
        ASSERT_EQ(uuid.size(), 36u);
        EXPECT_EQ(uuid.find_first_of("abcdef"), std::string::npos);
        EXPECT_EQ(uuid[8], '-');
        EXPECT_EQ(uuid[14], '4');
        seen.insert(uuid);
    }
    // The set drops duplicates, so a size of 50 means that no text came up twice.
    EXPECT_EQ(seen.size(), 50u);
}

} // namespace
