/*
 * Takes the first power source from the world state and answers questions about it by looking keys
 * up in its dictionary. The getters share that one stored description, and presence is tested
 * before state, time or charge is reported. Compare ranks two snapshots through the same getters.
 * The callback functions forward to CallbackManager with the kind filled in, and those that cover
 * the three power kinds together hold its lock across their calls.
 */
#include "qel/BatterySettings.h"

#include "qel/CallbackManager.h"

#include "mac/WorldState.h"

#include <cmath>

namespace Qel {

namespace {

// Static, so that Description can return a reference even when a snapshot holds no data.
const mac::Value& NullValue() {
    static const mac::Value null;
    return null;
}

// The number as a double, none when the value is no number.
std::optional<double> NumberOf(const mac::Value& value) {
    if (value.isInteger() || value.isReal())
        return value.asReal();
    return std::nullopt;
}

} // namespace

BatterySettings::BatterySettings(const mac::Value& description) {
    // A value that is not a dictionary leaves data_ null, which the getters then see as no power
    // source.
    if (description.isDictionary())
        data_.Create(BatteryData{description});
}

BatterySettings BatterySettings::GetCurrent() {
    try {
        // Kept in a local because sources refers into it.
        const mac::Value power = mac::WorldState::read("Power");
        const mac::Value& sources = power["Sources"];
        if (sources.isArray() && !sources.arrayValue().empty())
            return BatterySettings(sources.arrayValue().front());
    } catch (const std::exception&) {
        // no usable root: no power source
    }
    return BatterySettings();
}

const mac::Value& BatterySettings::Description() const {
    return data_.IsNull() ? NullValue() : data_->description;
}

bool BatterySettings::IsPresent() const {
    const mac::Value& present = Description()["Is Present"];
    // The value must be a real boolean; an integer 1 does not count as present.
    return present.isBool() && present.asBool(false);
}

bool BatterySettings::IsOnBattery() const {
    return IsPresent() && Description()["Power Source State"].asString() == "Battery Power";
}

std::int64_t BatterySettings::GetTimeToEmpty() const {
    if (!IsPresent())
        return kTimeUnknown;
    // A present source in a state other than Battery Power counts as running on external power.
    if (!IsOnBattery())
        return kTimeUnlimited;
    const mac::Value& time = Description()["Time to Empty"];
    if (time.isNull())
        return kTimeUnknown;
    // A value that is not an integer, or is negative, ends as unknown. The minutes are widened
    // before the multiplication, so 90 minutes give 5400000 without 32-bit overflow.
    const std::int32_t minutes = time.isInteger() ? static_cast<std::int32_t>(time.asInteger()) : -1;
    return minutes >= 0 ? std::int64_t{minutes} * 60000 : kTimeUnknown;
}

std::uint8_t BatterySettings::GetChargePercent() const {
    if (!IsPresent())
        return kChargeUnknown;
    auto maximum = NumberOf(Description()["Max Capacity"]);
    auto current = NumberOf(Description()["Current Capacity"]);
    if (!maximum || !current)
        return kChargeUnknown;
    // Must come before the zero test: a maximum of 0 with a positive current value gives 100 here,
    // and the zero test then keeps the division below from a zero divisor.
    if (*maximum < *current)
        return 100;
    if (*maximum == 0)
        return kChargeUnknown;
    // With 45 of 60 this gives 75.
    const double percent = std::round(*current / *maximum * 100.0);
    return percent < 0 ? 0 : static_cast<std::uint8_t>(percent);
}

int BatterySettings::Compare(const BatterySettings& a, const BatterySettings& b) {
    if (a.IsPresent() != b.IsPresent())
        return a.IsPresent() ? -1 : 1;
    if (a.IsOnBattery() != b.IsOnBattery())
        return a.IsOnBattery() ? -1 : 1;
    // The unknown charge is 255, so it sorts after the charges from 0 to 100.
    const auto chargeA = a.GetChargePercent(), chargeB = b.GetChargePercent();
    if (chargeA != chargeB)
        return chargeA < chargeB ? -1 : 1;
    const auto timeA = a.GetTimeToEmpty(), timeB = b.GetTimeToEmpty();
    if (timeA == timeB)
        return 0;
    // At equal charge an unknown time comes before a known one, and the unlimited time, being the
    // largest value, comes last.
    if (timeA == kTimeUnknown)
        return -1;
    if (timeB == kTimeUnknown)
        return 1;
    return timeA < timeB ? -1 : 1;
}

// This and the five wrappers below return false until the manager has been initialized.
bool RegisterSleepCallback(ICallback* callback) {
    return CallbackManager::IsInitialized() && CallbackManager::Register(callback, kSystemSleepCallback);
}
bool RegisterWakeCallback(ICallback* callback) {
    return CallbackManager::IsInitialized() && CallbackManager::Register(callback, kSystemWakeCallback);
}
bool RegisterPowerStateChangedCallback(ICallback* callback) {
    return CallbackManager::IsInitialized() && CallbackManager::Register(callback, kPowerStateChangedCallback);
}
bool UnregisterSleepCallback(ICallback* callback) {
    return CallbackManager::IsInitialized() && CallbackManager::Unregister(callback, kSystemSleepCallback);
}
bool UnregisterWakeCallback(ICallback* callback) {
    return CallbackManager::IsInitialized() && CallbackManager::Unregister(callback, kSystemWakeCallback);
}
bool UnregisterPowerStateChangedCallback(ICallback* callback) {
    return CallbackManager::IsInitialized() && CallbackManager::Unregister(callback, kPowerStateChangedCallback);
}

// The chain stops at the first kind that fails, leaving the later kinds registered. The inner
// calls take the same mutex again, so it has to admit the thread that already holds it.
bool UnregisterAllPowerCallbacks() {
    CallbackManager::Lock();
    const bool ok = CallbackManager::UnregisterAll(kSystemSleepCallback) &&
                    CallbackManager::UnregisterAll(kSystemWakeCallback) &&
                    CallbackManager::UnregisterAll(kPowerStateChangedCallback);
    CallbackManager::Unlock();
    return ok;
}

// Holding the lock across the three calls makes the sum describe one moment.
int GetPowerCallbackCount() {
    CallbackManager::Lock();
    const int count = CallbackManager::GetCallbackCount(kSystemSleepCallback) +
                      CallbackManager::GetCallbackCount(kSystemWakeCallback) +
                      CallbackManager::GetCallbackCount(kPowerStateChangedCallback);
    CallbackManager::Unlock();
    return count;
}

} // namespace Qel
