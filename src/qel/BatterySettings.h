#pragma once
// A snapshot of the Mac's first power source (the world's "Power" document: { Sources = ( power
// source descriptions ) }, keys as the power-source information reports them), with an ordering
// between snapshots; and the power-notification forms of the callback manager's registration.

#include "qel/RefCounted.h"

#include "mac/Value.h"

#include <cstdint>
#include <limits>

namespace Qel {

class ICallback;

class BatterySettings {
public:
    static constexpr std::int64_t kTimeUnknown = std::numeric_limits<std::int64_t>::min();
    static constexpr std::int64_t kTimeUnlimited = std::numeric_limits<std::int64_t>::max();
    static constexpr std::uint8_t kChargeUnknown = 255;

    struct BatteryData {
        mac::Value description; // null: no power source
    };

    BatterySettings() = default;
    explicit BatterySettings(const mac::Value& description);
    static BatterySettings GetCurrent();

    bool IsPresent() const;
    bool IsOnBattery() const;
    // Milliseconds left; kTimeUnknown or kTimeUnlimited (on external power).
    std::int64_t GetTimeToEmpty() const;
    // 0..100, or kChargeUnknown.
    std::uint8_t GetChargePercent() const;

    // Present first, then on battery first, then the lower charge, then the shorter time left.
    static int Compare(const BatterySettings& a, const BatterySettings& b);
    friend bool operator<(const BatterySettings& a, const BatterySettings& b) { return Compare(a, b) < 0; }
    friend bool operator>(const BatterySettings& a, const BatterySettings& b) { return Compare(a, b) > 0; }
    friend bool operator==(const BatterySettings& a, const BatterySettings& b) { return Compare(a, b) == 0; }

private:
    const mac::Value& Description() const;
    RefCounted<BatteryData> data_;
};

bool RegisterSleepCallback(ICallback* callback);
bool RegisterWakeCallback(ICallback* callback);
bool RegisterPowerStateChangedCallback(ICallback* callback);
bool UnregisterSleepCallback(ICallback* callback);
bool UnregisterWakeCallback(ICallback* callback);
bool UnregisterPowerStateChangedCallback(ICallback* callback);
bool UnregisterAllPowerCallbacks();
int GetPowerCallbackCount();

} // namespace Qel
