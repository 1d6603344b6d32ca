// The conflict resolver against the real helper stand-in, which changes the "Network" world state.

#include "platform/network/SystemConfigConflictResolver.h"

#include "mac/sysconfig/NetworkWorld.h"
#include "mac/sysconfig/SCPreferences.h"
#include "platform/network/NetworkWorlds.h"
#include "support/HelperFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nettest;
using mac::Value;

// A fixed IPv4 configuration, the kind the resolver has to switch to DHCP. It is compared as a
// whole after a revert, so address, mask and router all have to come back.
Value manual(const std::string& address, const std::string& router) {
    return Value::dictionary({{"ConfigMethod", "Manual"},
                              {"Addresses", Value::array({address})},
                              {"SubnetMasks", Value::array({"255.255.255.0"})},
                              {"Router", router}});
}

Value fixedWiFi() {
    Value w = wifi();
    // The nested dictionary is taken out, changed and stored back; without the last set the new
    // IPv4 entry might not reach w.
    Value config = w["Configuration"];
    config.set("IPv4", manual("192.168.5.20", "192.168.5.1"));
    w.set("Configuration", config);
    return w;
}

// Two services with fixed addresses, two PPP services to be toggled, and a second Ethernet service
// already on DHCP, which serves as the control that must stay as it is.
Value conflictWorld() {
    return worldWith({{kEth, ethernet("Ethernet", "en0", "00:1C:42:AA:BB:01", manual("10.0.1.50", "10.0.1.1"))},
                      {kWiFi, fixedWiFi()},
                      {kPPPoE, ppp("PPPoE", "PPPoE", "en0")},
                      {kVPN, ppp("VPN", "L2TP", "")},
                      {kEth2, ethernet("Ethernet 2", "en3", "00:1C:42:AA:BB:03")}},
                     {kEth, kWiFi, kPPPoE, kVPN, kEth2});
}

// Reads the world document anew on each call, so two calls give a before and an after picture.
// "Enabled" and "State" are left out, which is why toggling a service does not show up in these
// comparisons.
Value configurations() {
    Value out(mac::Dictionary{});
    const Value network = mac::WorldState::read(mac::sysconfig::kNetworkDocument);
    for (const auto& [id, svc] : network["Services"].dictionaryValue())
        out.set(id, svc["Configuration"]);
    return out;
}

// Turns journal entries into texts such as "SVC-VPN off", in journal order. Argument 0 is the
// on/off flag and argument 1 the service identifier.
std::vector<std::string> helperCalls(const std::string& selector) {
    std::vector<std::string> out;
    for (const auto& e : mac::Journal::entries("HelperCommand"))
        if (e["Selector"].asString() == selector)
            out.push_back(e["Arguments"].at(1).asString() + (e["Arguments"].at(0).asBool() ? " on" : " off"));
    return out;
}

class ConflictResolverTest : public simhelper::SharedHelperFixture {
protected:
    // The world goes to the base class at construction, before SetUp runs; derived fixtures pass
    // their own here.
    explicit ConflictResolverTest(Value world = conflictWorld()) : SharedHelperFixture(world) {}

    void SetUp() override {
        HelperFixture::SetUp();
        // A fatal assertion in the base SetUp ends only that function, so this one has to stop by
        // itself before it asks for a controller.
        if (HasFatalFailure())
            return;
        controller_ = connectedController();
    }

    bool storeFileExists() const {
        return std::filesystem::exists(root_.host(SystemConfigConflictResolver::storeFileMacPath()));
    }
    // When the file cannot be read the result is a default Value, so a comparison with a filled
    // store fails instead of dereferencing nothing.
    Value storeFile() const {
        auto v = mac::readPlistFile(root_.host(SystemConfigConflictResolver::storeFileMacPath()));
        return v ? *v : Value();
    }

    // Held as a member so that the connected controller lasts for the whole test body and not just
    // for SetUp.
    std::shared_ptr<SMJobBlessAppController> controller_;
};

TEST_F(ConflictResolverTest, FixedAddressesGoToDHCPAndComeBackExactly) {
    const Value before = configurations();
    SystemConfigConflictResolver resolver;
    ASSERT_TRUE(resolver.resolveConflicts());
    // The second call must also leave the store alone. If it recorded the services again, it would
    // save DHCP as their original state and the comparison with before below would fail.
    EXPECT_FALSE(resolver.resolveConflicts()) << "a second resolution does nothing";

    Value after = configurations();
    for (const char* id : {kEth, kWiFi}) {
        SCOPED_TRACE(id);
        // Compares the whole dictionary, so a leftover "Addresses" or "Router" entry fails as
        // well.
        EXPECT_EQ(after[id]["IPv4"], Value::dictionary({{"ConfigMethod", "DHCP"}}));
        EXPECT_EQ(after[id]["Interface"]["Type"].asString(), "Ethernet");
        // The switch adds an inactive PPP entry that the original configuration lacked; the full
        // comparison after the revert shows that it is taken out again.
        EXPECT_EQ(after[id]["PPP"]["__INACTIVE__"].asInteger(), 1);
        EXPECT_EQ(resolver.store()["ForcedDHCPEthernetServices"][id], before[id]);
    }
    EXPECT_EQ(after[kEth]["Interface"]["Hardware"].asString(), "Ethernet");
    EXPECT_EQ(after[kWiFi]["Interface"]["Hardware"].asString(), "AirPort");
    // PPP and VPN services keep their configuration; they are only dropped and brought back.
    for (const char* id : {kPPPoE, kVPN, kEth2}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(after[id], before[id]);
    }
    EXPECT_EQ(resolver.store()["ForcedDHCPEthernetServices"].size(), 2u);
    auto toggles = helperCalls("EnableSpecificAdapter:forService:");
    // The order is exact: each PPP service goes off and on again before the next is touched, and
    // neither Ethernet service nor Wi-Fi appears.
    EXPECT_EQ(toggles, (std::vector<std::string>{std::string(kPPPoE) + " off", std::string(kPPPoE) + " on",
                                                 std::string(kVPN) + " off", std::string(kVPN) + " on"}));
    EXPECT_EQ(storeFile(), resolver.store()) << "saved before anything changed";

    // The system-configuration preferences see the switch too.
    auto prefs = mac::sysconfig::Preferences::create("check");
    EXPECT_EQ(prefs->service(kEth)->protocolConfiguration("IPv4")["ConfigMethod"].asString(), "DHCP");

    // A revert restores the configurations, then empties the store and removes its file. With
    // nothing left to restore, a further revert still counts as success.
    ASSERT_TRUE(resolver.revertConflictResolution());
    EXPECT_EQ(configurations(), before);
    EXPECT_FALSE(resolver.conflictsWereResolved());
    EXPECT_FALSE(storeFileExists());
    EXPECT_TRUE(resolver.revertConflictResolution()) << "nothing to revert";
}

TEST_F(ConflictResolverTest, ASuccessfulSetUpKeepsTheChanges) {
    SystemConfigConflictResolver resolver;
    ASSERT_TRUE(resolver.resolveConflicts());
    const Value switched = configurations();
    // Clearing drops the saved originals without restoring them. The following revert therefore
    // succeeds but changes nothing, and a new resolver finds no file to pick up.
    resolver.clearResolvedConflicts();
    EXPECT_FALSE(storeFileExists());
    EXPECT_TRUE(resolver.revertConflictResolution());
    EXPECT_EQ(configurations(), switched);
    EXPECT_FALSE(SystemConfigConflictResolver().conflictsWereResolved());
}

TEST_F(ConflictResolverTest, TheNextStartRevertsWhatAnEndedProcessLeftSwitched) {
    const Value before = configurations();
    {
        SystemConfigConflictResolver crashed;
        ASSERT_TRUE(crashed.resolveConflicts());
    } // ends without reverting
    ASSERT_NE(configurations(), before);

    SystemConfigConflictResolver nextStart;
    // The new object knows of the conflicts before any call has resolved them, so it must have got
    // them from the file. It refuses to resolve again until the leftovers are reverted, which
    // keeps the saved originals from being replaced by DHCP ones.
    ASSERT_TRUE(nextStart.conflictsWereResolved());
    EXPECT_FALSE(nextStart.resolveConflicts());
    ASSERT_TRUE(nextStart.revertConflictResolution());
    EXPECT_EQ(configurations(), before);
    EXPECT_FALSE(storeFileExists());
}

TEST_F(ConflictResolverTest, AFailedRevertKeepsTheAddressesOnDisk) {
    const Value before = configurations();
    SystemConfigConflictResolver resolver;
    ASSERT_TRUE(resolver.resolveConflicts());
    // The fault is set after resolving, so the switch to DHCP succeeds and only the way back
    // breaks.
    mac::WorldState::write("HelperFaults",
                           Value::dictionary({{"Crash", Value::array({"SetAdapterConfiguration:for:"})}}));
    EXPECT_FALSE(resolver.revertConflictResolution());
    EXPECT_FALSE(resolver.conflictsWereResolved()) << "the store is let go in every case";
    // Memory is emptied but the file stays, so the original addresses are not lost with the failed
    // attempt.
    Value saved = storeFile()["ForcedDHCPEthernetServices"];
    EXPECT_EQ(saved[kEth], before[kEth]);
    EXPECT_EQ(saved[kWiFi], before[kWiFi]);
}

class NoFixedServicesTest : public ConflictResolverTest {
protected:
    NoFixedServicesTest()
        : ConflictResolverTest(worldWith(
              {{kEth, ethernet("Ethernet", "en0", "00:1C:42:AA:BB:01")}, {kPPPoE, ppp("PPPoE", "PPPoE", "en0")}},
              {kEth, kPPPoE})) {}
};

TEST_F(NoFixedServicesTest, OnlyPPPServicesAreToggledAndNothingIsStored) {
    const Value before = configurations();
    SystemConfigConflictResolver resolver;
    // The return value tells whether configurations were switched and stored, not whether anything
    // was done: PPPoE is still toggled, giving the two helper calls, one off and one on.
    EXPECT_FALSE(resolver.resolveConflicts());
    EXPECT_EQ(helperCalls("EnableSpecificAdapter:forService:").size(), 2u);
    EXPECT_EQ(configurations(), before);
    EXPECT_FALSE(storeFileExists());
    EXPECT_TRUE(resolver.revertConflictResolution());
}

} // namespace
