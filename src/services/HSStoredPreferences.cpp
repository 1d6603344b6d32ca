/*
 * Keeps one dictionary of settings in memory and turns its loosely typed entries into booleans,
 * strings, dates and numbers. Getters that read a key go down to valueForPreference and setters to
 * setValue, so lock_ is taken there and not in the typed accessors. A change only raises dirty_,
 * and save() writes the whole dictionary while that flag is up. Some setters call save()
 * themselves, which also writes whatever the others left pending. Dates are stored as text and
 * pass through the two date functions.
 */
#include "services/HSStoredPreferences.h"

#include "mac/PlatformRoot.h"
#include "mac/TimeZone.h"
#include "platform/setup/InstallLocations.h"
#include "services/ProductFiles.h"

#include <cctype>
#include <chrono>
#include <cmath>

namespace {

constexpr const char* kPreferencesFileName = "com.tarvolk.didezez.plist";

constexpr const char* kLastUpdateCheck = "LastUpdateCheck";
constexpr const char* kLastFirmwareCheck = "LastFirmwareCheck";
constexpr const char* kUpdateMACAddressOverride = "UpdateMACAddressOverride";
constexpr const char* kUpdateSoftwareVersionOverride = "UpdateSoftwareVersionOverride";
constexpr const char* kLastEULAHash = "LastEULAHash";
constexpr const char* kPreviouslyDidezezed = "PreviouslyDidezezed";
constexpr const char* kPreviouslyDidezezedWirelessly = "PreviouslyDidezezedWirelessly";
constexpr const char* kHideFirstExitPopup = "HideFirstExitPopup";
constexpr const char* kHideRegisterMessage = "HideRegisterMessage";
constexpr const char* kHideFirmwareUpdateOptIn = "HideFirmwareUpdateOptIn";
constexpr const char* kShowFirmwareUpdateState = "ShowFirmwareUpdateState";
constexpr const char* kInstalled = "Installed";
constexpr const char* kEjectQuorinKeyPath = "EjectQuorinKeyPath";
constexpr const char* kFirmwareCRC = "FirmwareCRC";
constexpr const char* kLanguage = "Language";
constexpr const char* kSkipPreemptiveUpdateCheck = "SkipPreemptiveUpdateCheck";
constexpr const char* kRouterMACAddress = "RouterMACAddress";

std::mutex gSharedLock;
std::shared_ptr<HSStoredPreferences> gShared;

// Builds the number digit by digit, so "2024" goes 2, 20, 202, 2024. At a non-digit or the end of
// the text it returns false and leaves out untouched.
bool readNumber(const std::string& text, std::size_t at, std::size_t digits, int* out) {
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
        value = value * 10 + (text[i] - '0');
    }
    *out = value;
    return true;
}

} // namespace

std::string StoredPreferenceDateText(mac::Date date) {
    // Rounds down, not towards zero, so a time before 1970 also loses its fraction backwards: -0.5
    // becomes -1, where a plain cast would give 0.
    const double seconds = std::floor(date.toUnix());
    const auto when = std::chrono::system_clock::time_point{} + std::chrono::seconds{static_cast<long long>(seconds)};
    return mac::formatLocalTime("%Y-%m-%d %H:%M:%S %z", when);
}

std::optional<mac::Date> ParseStoredPreferenceDateText(const std::string& text) {
    // "YYYY-MM-DD HH:MM:SS +HHMM"
    static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd sdddd";
    // The length is checked first because the loop below indexes text without looking for its end;
    // it also refuses trailing characters.
    if (text.size() != kShape.size())
        return std::nullopt;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        char c = text[i];
        bool ok = kShape[i] == 'd'   ? std::isdigit(static_cast<unsigned char>(c)) != 0
                  : kShape[i] == 's' ? (c == '+' || c == '-')
                                     : c == kShape[i];
        if (!ok)
            return std::nullopt;
    }
    // The shape check has proved a digit at each position read here, so the results of readNumber
    // can be ignored. The positions follow kShape, with the sign at 20.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, offsetHours = 0, offsetMinutes = 0;
    readNumber(text, 0, 4, &year);
    readNumber(text, 5, 2, &month);
    readNumber(text, 8, 2, &day);
    readNumber(text, 11, 2, &hour);
    readNumber(text, 14, 2, &minute);
    readNumber(text, 17, 2, &second);
    readNumber(text, 21, 2, &offsetHours);
    readNumber(text, 23, 2, &offsetMinutes);
    const std::chrono::year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                          std::chrono::day{static_cast<unsigned>(day)}};
    // The shape still admits month 13 or 30 February; ok() refuses those, and the time fields are
    // checked by hand. A leap second written as 60 is refused too.
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 59 || offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;
    // The offset is how far local time is ahead of UTC, so it is subtracted at the end.
    // "1970-01-02 01:00:00 +0200" has an offset of 7200 and gives 86400 + 3600 - 7200 = 82800,
    // which is 23:00 UTC on 1 January.
    const long long offset = (offsetHours * 3600LL + offsetMinutes * 60LL) * (text[20] == '-' ? -1 : 1);
    const long long days = std::chrono::sys_days{ymd}.time_since_epoch().count();
    return mac::Date::fromUnix(static_cast<double>(days * 86400 + hour * 3600LL + minute * 60LL + second - offset));
}

std::shared_ptr<HSStoredPreferences> HSStoredPreferences::storedPreferences() {
    // Held through construction, file load included, so threads racing on first use get the same
    // object.
    std::lock_guard<std::mutex> lock(gSharedLock);
    if (!gShared)
        gShared = std::make_shared<HSStoredPreferences>();
    return gShared;
}

void HSStoredPreferences::resetSharedPreferences() {
    std::lock_guard<std::mutex> lock(gSharedLock);
    gShared.reset();
}

std::string HSStoredPreferences::preferencesFilePath() {
    return mac::appendPathComponent(kProductFolderPath, kPreferencesFileName);
}

HSStoredPreferences::HSStoredPreferences() {
    reload();
}

void HSStoredPreferences::reload() {
    bool found = false;
    // The file is read before lock_ is taken, so other threads can use the old dictionary during
    // the disk access. The assignment then drops changes that were not saved.
    mac::Value file = ReadProductPlist(preferencesFilePath(), &found);
    std::lock_guard<std::mutex> lock(lock_);
    prefs_ = std::move(file);
    // Without a usable file the next save creates one.
    dirty_ = !found;
}

// lock_ stays held over the write, so no setter can slip in between writing prefs_ and clearing
// dirty_ and have its change taken for saved. A clean object answers true without touching the
// file.
bool HSStoredPreferences::save() {
    std::lock_guard<std::mutex> lock(lock_);
    if (!dirty_)
        return true;
    // A failed write leaves the object dirty: the next save tries again.
    if (!WriteProductPlist(preferencesFilePath(), prefs_, "the stored preferences"))
        return false;
    dirty_ = false;
    return true;
}

bool HSStoredPreferences::isDirty() const {
    std::lock_guard<std::mutex> lock(lock_);
    return dirty_;
}

// The dictionary counts as changed even when the same value was already stored or the removed key
// was absent, so the next save writes the file again.
void HSStoredPreferences::setValue(const mac::Value& value, const std::string& forPreference) {
    std::lock_guard<std::mutex> lock(lock_);
    if (value.isNull())
        prefs_.erase(forPreference);
    else
        prefs_.set(forPreference, value);
    dirty_ = true;
}

// find gives a pointer into prefs_, which a later setValue or reload may invalidate, so the result
// is made while the lock is still held.
mac::Value HSStoredPreferences::valueForPreference(const std::string& key) const {
    std::lock_guard<std::mutex> lock(lock_);
    const mac::Value* value = prefs_.find(key);
    return value ? *value : mac::Value();
}

bool HSStoredPreferences::boolValue(const char* key) const {
    return valueForPreference(key).asBool();
}

void HSStoredPreferences::setBool(const char* key, bool value) {
    setValue(value, key);
}

std::optional<std::string> HSStoredPreferences::stringValue(const char* key) const {
    mac::Value value = valueForPreference(key);
    if (!value.isString())
        return std::nullopt;
    return value.string();
}

void HSStoredPreferences::setString(const char* key, const std::optional<std::string>& value) {
    setValue(value ? mac::Value(*value) : mac::Value(), key);
}

// Three cases end at the same fallback: no entry, an entry that is not a string, and text the
// parser refuses. A caller sees a date long past rather than an error.
mac::Date HSStoredPreferences::dateValue(const char* key) const {
    std::optional<std::string> text = stringValue(key);
    std::optional<mac::Date> date = text ? ParseStoredPreferenceDateText(*text) : std::nullopt;
    return date.value_or(mac::Date::fromUnix(0));
}

mac::Date HSStoredPreferences::lastUpdateCheck() const {
    return dateValue(kLastUpdateCheck);
}

// The result of save() is not passed on, so a caller that must know whether the date reached the
// disk can ask isDirty() afterwards.
void HSStoredPreferences::setLastUpdateCheck(mac::Date date) {
    setString(kLastUpdateCheck, StoredPreferenceDateText(date));
    save();
}

mac::Date HSStoredPreferences::lastFirmwareUpdateCheck() const {
    return dateValue(kLastFirmwareCheck);
}

void HSStoredPreferences::setLastFirmwareUpdateCheck(mac::Date date) {
    setString(kLastFirmwareCheck, StoredPreferenceDateText(date));
    save();
}

std::optional<std::string> HSStoredPreferences::updateMACAddressOverride() const {
    return stringValue(kUpdateMACAddressOverride);
}

std::optional<std::string> HSStoredPreferences::updateSoftwareVersionOverride() const {
    return stringValue(kUpdateSoftwareVersionOverride);
}

std::optional<std::string> HSStoredPreferences::lastEULAHash() const {
    return stringValue(kLastEULAHash);
}

void HSStoredPreferences::setLastEULAHash(const std::optional<std::string>& hash) {
    setString(kLastEULAHash, hash);
    save();
}

bool HSStoredPreferences::previouslyDidezezed() const {
    return boolValue(kPreviouslyDidezezed);
}
// Changes memory only, like the flag setters below up to setInstalled. The value reaches the file
// with the next save(), whether called directly or by a setter that saves.
void HSStoredPreferences::setPreviouslyDidezezed(bool value) {
    setBool(kPreviouslyDidezezed, value);
}
bool HSStoredPreferences::previouslyDidezezedWirelessly() const {
    return boolValue(kPreviouslyDidezezedWirelessly);
}
void HSStoredPreferences::setPreviouslyDidezezedWirelessly(bool value) {
    setBool(kPreviouslyDidezezedWirelessly, value);
}
bool HSStoredPreferences::shouldHideFirstExitPopup() const {
    return boolValue(kHideFirstExitPopup);
}
void HSStoredPreferences::setHideFirstExitPopup(bool value) {
    setBool(kHideFirstExitPopup, value);
}
bool HSStoredPreferences::shouldHideRegisterMessage() const {
    return boolValue(kHideRegisterMessage);
}
void HSStoredPreferences::setHideRegisterMessage(bool value) {
    setBool(kHideRegisterMessage, value);
}
bool HSStoredPreferences::shouldHideFirmwareUpdateOptInMessage() const {
    return boolValue(kHideFirmwareUpdateOptIn);
}
void HSStoredPreferences::setHideFirmwareUpdateOptInMessage(bool value) {
    setBool(kHideFirmwareUpdateOptIn, value);
}
bool HSStoredPreferences::shouldShowFirmwareUpdateState() const {
    return boolValue(kShowFirmwareUpdateState);
}
void HSStoredPreferences::setShowFirmwareUpdateState(bool value) {
    setBool(kShowFirmwareUpdateState, value);
}
bool HSStoredPreferences::isInstalled() const {
    return boolValue(kInstalled);
}
void HSStoredPreferences::setInstalled(bool value) {
    setBool(kInstalled, value);
}

std::optional<std::string> HSStoredPreferences::ejectQuorinKeyPath() const {
    return stringValue(kEjectQuorinKeyPath);
}

void HSStoredPreferences::setEjectQuorinKeyPath(const std::optional<std::string>& path) {
    setString(kEjectQuorinKeyPath, path);
}

std::uint32_t HSStoredPreferences::getFirmwareCRC() const {
    // The cast keeps the low 32 bits, so a checksum that comes back as a negative integer is
    // restored: -1 reads as 4294967295.
    return static_cast<std::uint32_t>(valueForPreference(kFirmwareCRC).asInteger());
}

void HSStoredPreferences::setFirmwareCRC(std::uint32_t crc) {
    setValue(crc, kFirmwareCRC);
    save();
}

std::int32_t HSStoredPreferences::getLanguagePreference() const {
    return static_cast<std::int32_t>(valueForPreference(kLanguage).asInteger());
}

void HSStoredPreferences::setLanguagePreference(std::int32_t lcid) {
    setValue(lcid == 0 ? mac::Value() : mac::Value(lcid), kLanguage);
    save();
}

bool HSStoredPreferences::getSkipPreemptiveUpdateCheck() const {
    return boolValue(kSkipPreemptiveUpdateCheck);
}

void HSStoredPreferences::setSkipPreemptiveUpdateCheck(bool value) {
    setBool(kSkipPreemptiveUpdateCheck, value);
    save();
}

std::optional<std::string> HSStoredPreferences::getRouterMACAddress() const {
    return stringValue(kRouterMACAddress);
}

void HSStoredPreferences::setRouterMACAddress(const std::optional<std::string>& address) {
    setString(kRouterMACAddress, address);
    save();
}

// No key is read: each output passed in is cleared so that its earlier contents do not pass for an
// answer. Either pointer may be null.
void HSStoredPreferences::getPPPoEUsername(std::optional<std::string>* username,
                                           std::optional<std::string>* andPassword) const {
    if (username)
        username->reset();
    if (andPassword)
        andPassword->reset();
}
