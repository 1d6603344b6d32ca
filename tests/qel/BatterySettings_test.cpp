// Snapshots of the Mac's first power source from the world's "Power" document, their ordering, and
// the power-notification forms of the callback manager's registration.

#include "qel/BatterySettings.h"

#include "qel/CallbackManager.h"
#include "qel/QelTestSupport.h"

#include "mac/WorldState.h"

#include <gtest/gtest.h>

namespace {

using Qel::BatterySettings;

// Builds one power source description. A null for the minutes or a capacity leaves its key out, so
// a case can tell a missing entry from a zero.
mac::Value Source(bool present, const char* state, mac::Value minutes, mac::Value current, mac::Value maximum) {
    mac::Value d(mac::Dictionary{});
    d.set("Is Present", present);
    d.set("Power Source State", state);
    if (!minutes.isNull())
        d.set("Time to Empty", minutes);
    if (!current.isNull())
        d.set("Current Capacity", current);
    if (!maximum.isNull())
        d.set("Max Capacity", maximum);
    return d;
}

TEST(BatterySettingsTest, ReadsTheDescription) {
    struct Case {
        const char* name;
        mac::Value description;
        bool present, onBattery;
        std::int64_t time;
        int charge;
    } cases[] = {
        {"no source", mac::Value(), false, false, BatterySettings::kTimeUnknown, 255},
        {"not present", Source(false, "Battery Power", 90, 50, 100), false, false, BatterySettings::kTimeUnknown, 255},
        {"external power", Source(true, "AC Power", 90, 50, 100), true, false, BatterySettings::kTimeUnlimited, 50},
        {"estimating", Source(true, "Battery Power", -1, 2, 3), true, true, BatterySettings::kTimeUnknown, 67},
        {"90 minutes", Source(true, "Battery Power", 90, 150, 100), true, true, 5400000, 100},
        {"no time", Source(true, "Battery Power", mac::Value(), 0, 0), true, true, BatterySettings::kTimeUnknown, 255},
        {"no capacity", Source(true, "battery power", 0, mac::Value(), 100), true, false,
         BatterySettings::kTimeUnlimited, 255},
        {"half", Source(true, "Battery Power", 0, 1, 200.0), true, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatterySettings s(c.description);
        EXPECT_EQ(s.IsPresent(), c.present);
        // The state is compared with its case, so "battery power" does not count as running on
        // battery, and its time is unlimited although the entry says 0 minutes.
        EXPECT_EQ(s.IsOnBattery(), c.onBattery);
        // Minutes become milliseconds, 90 * 60000 = 5400000. On battery, a time of -1 or a missing
        // one is unknown.
        EXPECT_EQ(s.GetTimeToEmpty(), c.time);
        // Charge is current over maximum as a rounded percentage held to 100: 2 of 3 gives 67, 150
        // of 100 gives 100, and 1 of 200 is 0.5 and gives 1. A missing capacity, or 0 of 0, gives
        // 255.
        EXPECT_EQ(s.GetChargePercent(), c.charge);
    }
}

TEST(BatterySettingsTest, OrdersPresentOnBatteryLeastChargeFirst) {
    const BatterySettings none;
    const BatterySettings external(Source(true, "AC Power", 10, 10, 100));
    const BatterySettings low(Source(true, "Battery Power", 10, 10, 100));
    const BatterySettings lowLonger(Source(true, "Battery Power", 20, 10, 100));
    const BatterySettings lowUnknown(Source(true, "Battery Power", -1, 10, 100));
    const BatterySettings high(Source(true, "Battery Power", 5, 90, 100));
    // Listed in the order Compare must give. At equal charge the time to empty decides, with an
    // unknown time ahead of 10 and 20 minutes. Charge outranks time, so high with 5 minutes still
    // follows lowLonger with 20.
    const std::vector<BatterySettings> sorted{lowUnknown, low, lowLonger, high, external, none};
    for (std::size_t i = 0; i < sorted.size(); ++i)
        for (std::size_t j = 0; j < sorted.size(); ++j) {
            SCOPED_TRACE(std::to_string(i) + " vs " + std::to_string(j));
            // Both orders of a pair are tried, and each element against itself, so the sign must
            // flip when the arguments swap.
            EXPECT_EQ(BatterySettings::Compare(sorted[i], sorted[j]), i < j ? -1 : (i > j ? 1 : 0));
        }
}

TEST(BatterySettingsTest, CurrentIsTheFirstSourceOfThePowerDocument) {
    testsupport::TempRoot root;
    EXPECT_FALSE(BatterySettings::GetCurrent().IsPresent());
    mac::WorldState::write(
        "Power",
        mac::Value::dictionary({{"Sources", mac::Value::array({Source(true, "Battery Power", 90, 50, 100)})}}));
    const BatterySettings a = BatterySettings::GetCurrent(), b = BatterySettings::GetCurrent();
    EXPECT_EQ(a.GetTimeToEmpty(), 5400000);
    EXPECT_TRUE(a == b);
}

TEST(BatterySettingsTest, PowerRegistrationNeedsTheManager) {
    // One object serves two kinds but not the power state kind, which is why that registration is
    // refused further down.
    struct Sleeper : Qel::ISystemSleepCallback, Qel::ISystemWakeCallback {
        void OnUnregistered() override {}
        void OnSystemSleep() override {}
        void OnSystemWake() override {}
    } sleeper;
    // The manager is process-wide state. If an earlier test had left it running, the refusal below
    // could not be expected.
    ASSERT_FALSE(Qel::CallbackManager::IsInitialized());
    EXPECT_FALSE(Qel::RegisterSleepCallback(&sleeper));
    EXPECT_EQ(Qel::GetPowerCallbackCount(), 0);

    ASSERT_TRUE(Qel::CallbackManager::Initialize(true));
    EXPECT_TRUE(Qel::RegisterSleepCallback(&sleeper));
    EXPECT_TRUE(Qel::RegisterWakeCallback(&sleeper));
    EXPECT_FALSE(Qel::RegisterPowerStateChangedCallback(&sleeper));
    // Registrations are counted, not objects, so the one sleeper counts twice.
    EXPECT_EQ(Qel::GetPowerCallbackCount(), 2);
    EXPECT_TRUE(Qel::UnregisterSleepCallback(&sleeper));
    EXPECT_EQ(Qel::GetPowerCallbackCount(), 1);
    // sleeper is a local, so its last registration has to go before it leaves scope.
    EXPECT_TRUE(Qel::UnregisterAllPowerCallbacks());
    EXPECT_EQ(Qel::GetPowerCallbackCount(), 0);
    EXPECT_TRUE(Qel::CallbackManager::Uninitialize());
}

} // namespace
