/*
 * Keeps operating-system settings as key/value pairs and routes each key through a table entry
 * that holds its getter, validator and setter. A change reads the current values first, applies
 * the pairs in order and puts the old values back when one fails. OriginalSettings must have
 * succeeded before any change: until its stored list is filled, setting, restoring and defaulting
 * return false. An empty list stands for failure throughout, so callers test for emptiness. The
 * join-mode functions at the end do the real work through preferences sessions, and only a write
 * takes the session's lock.
 */
#include "qel/OsPopups.h"

#include "qel/Mutex.h"
#include "qel/SCPreferences.h"
#include "qel/Trace.h"

#include "mac/sysconfig/SCSchema.h"

#include <algorithm>

namespace Qel {

std::vector<KeyValuePair>::iterator KeyValuePair::Find(std::vector<KeyValuePair>& list, const String& key) {
    return std::find_if(list.begin(), list.end(), [&](const KeyValuePair& p) { return p.key.Equals(key); });
}

std::vector<KeyValuePair>::const_iterator KeyValuePair::Find(const std::vector<KeyValuePair>& list, const String& key) {
    return std::find_if(list.begin(), list.end(), [&](const KeyValuePair& p) { return p.key.Equals(key); });
}

namespace OsPopups {

namespace {

constexpr const char* kJoinModeKey = "JoinModeFallback";
constexpr const char* kJoinModes[] = {"Prompt", "DoNothing", "Automatic", "JoinOpen", "KeepLooking"};

// Built on first use; the original list is written only by the first successful read.
struct State {
    // Guards the original list alone. The table is not changed after construction, so it is read
    // without the lock.
    Mutex mutex;
    Settings original;
    std::vector<OSP_KVP_Entry> table{{String::FromAscii("AJMF"), String::FromAscii("DoNothing"), &GetJoinModeFallback,
                                      &IsValidJoinModeFallback, &SetJoinModeFallback}};
};

// The function-local static is built once even when several threads make the first call together.
State& GetState() {
    static State state;
    return state;
}

const OSP_KVP_Entry* FindEntry(const String& key) {
    for (const OSP_KVP_Entry& entry : GetState().table)
        if (entry.key.Equals(key))
            return &entry;
    return nullptr;
}

bool HasOriginal() {
    MutexLocker lock(GetState().mutex);
    return !GetState().original.empty();
}

// The first element of the configuration's join-mode array, or the value itself when it is text.
std::optional<std::string> ModeOf(const mac::Value& configuration) {
    const mac::Value& value = configuration[kJoinModeKey];
    // The conditional yields a temporary Value, and binding it to the const reference keeps it
    // alive to the end of the function. An empty array becomes a default Value, which then fails
    // the text check.
    const mac::Value& first =
        value.isArray() ? (value.arrayValue().empty() ? mac::Value() : value.arrayValue()[0]) : value;
    if (!first.isString())
        return std::nullopt;
    return first.string();
}

} // namespace

Settings OriginalSettings() {
    State& state = GetState();
    // The lock is held across the read, so two first callers cannot both store a list. The table's
    // getters must therefore not take this mutex.
    MutexLocker lock(state.mutex);
    // Empty means not read yet. A failed read leaves the list empty, and the next call tries
    // again.
    if (state.original.empty())
        state.original = ReadCurrentSettings();
    return state.original;
}

Settings ReadCurrentSettings() {
    Settings out;
    for (const OSP_KVP_Entry& entry : GetState().table) {
        String value = entry.getter();
        // One unreadable or invalid value voids the whole list, because a partial one would leave
        // a setting with nothing to go back to.
        if (value.IsEmpty() || !entry.validator(value))
            return {};
        out.emplace_back(entry.key, value);
    }
    return out;
}

bool ValidateSettings(const Settings& list) {
    if (list.empty())
        return false;
    for (const KeyValuePair& pair : list) {
        const OSP_KVP_Entry* entry = FindEntry(pair.key);
        // Only known keys are checked: AJMF with the value Bogus fails the list, while a key
        // outside the table passes, as ApplySettingsForKey tolerates it too.
        if (entry && !entry->validator(pair.value))
            return false;
    }
    return true;
}

// Order does not matter. Equal sizes and a lookup in one direction are enough as long as the keys
// in a list are distinct, which SettingsFromString ensures for its results.
bool SettingsAreEqual(const Settings& a, const Settings& b) {
    if (a.size() != b.size())
        return false;
    for (const KeyValuePair& pair : a) {
        auto it = KeyValuePair::Find(b, pair.key);
        if (it == b.end() || !it->value.Equals(pair.value))
            return false;
    }
    return true;
}

bool ApplySettingsForKey(const String& key, const String& value) {
    if (const OSP_KVP_Entry* entry = FindEntry(key))
        return entry->setter(value);
    // An unknown key is traced but counts as applied, so it does not set off a revert of the other
    // pairs.
    Trace(TraceLevelWarning, "ApplySettingsForKey('%1', '%2'): '%1' is an unexpected key!", key, value);
    return true;
}

bool SetOsPopups(const Settings& list) {
    // This snapshot is taken before the first change, because the revert below needs the values as
    // they were.
    const Settings current = ReadCurrentSettings();
    if (!HasOriginal() || list.empty() || current.empty())
        return false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (ApplySettingsForKey(list[i].key, list[i].value))
            continue;
        Trace(TraceLevelError, "SetOsPopups: Applying of settings %1=%2 failed!", list[i].key, list[i].value);
        Trace(TraceLevelError, "Reverting previously applied settings!");
        // Starts at the failed pair itself, since a setter may have changed some interfaces before
        // it failed. With a failure at index 2 the pairs are reverted in the order 2, 1, 0. The
        // test comes before the decrement, so index 0 is still handled with an unsigned counter. A
        // revert that fails is traced and the rest go on.
        for (std::size_t j = i + 1; j-- > 0;) {
            auto previous = KeyValuePair::Find(current, list[j].key);
            if (previous == current.end()) {
                Trace(TraceLevelError, "SetOsPopups: Previous settings did not contain %1!  Cannot revert!",
                      list[j].key);
            } else if (!ApplySettingsForKey(previous->key, previous->value)) {
                Trace(TraceLevelError, "SetOsPopups: Reverting to settings %1=%2 failed!", previous->key,
                      previous->value);
            }
        }
        return false;
    }
    return true;
}

bool RestoreOsPopups() {
    Settings original;
    {
        // The list is copied and the lock released first, because SetOsPopups takes the same mutex
        // again through HasOriginal.
        MutexLocker lock(GetState().mutex);
        original = GetState().original;
    }
    return SetOsPopups(original);
}

bool SetOsPopupsToDefaults() {
    if (!HasOriginal())
        return false;
    Settings defaults;
    for (const OSP_KVP_Entry& entry : GetState().table)
        defaults.emplace_back(entry.key, entry.defaultValue);
    return ValidateSettings(defaults) && SetOsPopups(defaults);
}

// Gives text such as AJMF=Prompt, with a semicolon between pairs. Nothing is escaped, so a key or
// value containing either separator does not survive the way back through SettingsFromString.
String SettingsToString(const Settings& list) {
    std::vector<String> parts;
    for (const KeyValuePair& pair : list)
        parts.push_back(String::JoinWithString(String::FromAscii("="), {pair.key, pair.value}));
    return String::JoinWithString(String::FromAscii(";"), parts);
}

Settings SettingsFromString(const String& text) {
    Settings out;
    for (const String& part : text.Split(String::FromAscii(";"), 0)) {
        std::vector<String> halves = part.Split(String::FromAscii("="), 0);
        // A single malformed part or repeated key rejects the whole text: AJMF=Prompt;AJMF=Prompt
        // gives an empty list.
        if (halves.size() != 2 || halves[0].IsEmpty() || halves[1].IsEmpty() ||
            KeyValuePair::Find(out, halves[0]) != out.end())
            return {};
        out.emplace_back(halves[0], halves[1]);
    }
    return ValidateSettings(out) ? out : Settings();
}

bool IsValidJoinModeFallback(const String& value) {
    const std::string& text = value.ToCFString();
    // The match is exact and case-sensitive, so prompt is refused where Prompt is accepted.
    return std::any_of(std::begin(kJoinModes), std::end(kJoinModes), [&](const char* m) { return text == m; });
}

// Returns identifiers rather than service objects, so each caller looks the services up in its own
// session.
std::vector<String> GetWifiServiceIds() {
    MacOsX::SCPreferences session(String::FromAscii("Qel::OsPopups"), false);
    if (session.IsNull())
        return {};
    auto set = session.GetRef()->currentSet();
    auto order = set ? set->serviceOrder() : std::nullopt;
    if (!order)
        return {};
    std::vector<String> out;
    for (const std::string& id : *order) {
        auto service = session.GetRef()->service(id);
        auto iface = service ? service->interface() : std::nullopt;
        if (iface && iface->interfaceType() == mac::sysconfig::kSCNetworkInterfaceTypeIEEE80211)
            out.push_back(String::FromCFString(id));
    }
    return out;
}

String GetJoinModeFallback() {
    MacOsX::SCPreferences session(String::FromAscii("Qel::Networking"), false);
    if (session.IsNull())
        return String();
    const std::vector<String> ids = GetWifiServiceIds();
    std::string result = "DoNothing";
    bool valid = true;
    // Without Wi-Fi services the answer stays DoNothing. With some, the result counts as invalid
    // until one interface shows a configuration dictionary.
    if (!ids.empty())
        valid = false;
    // Walks backwards so that the last assignment, the earliest service, wins, except that Prompt
    // is not replaced once found. The order Automatic, JoinOpen gives Automatic; the order
    // Automatic, Prompt, JoinOpen gives Prompt.
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
        MacOsX::SmartCFRef<MacOsX::SCNetworkServiceObject> service;
        MacOsX::SmartCFRef<MacOsX::SCNetworkInterfaceObject> iface;
        if (!session.FindServiceAndInterface(*id, service, iface))
            continue;
        const mac::Value configuration = iface->configuration();
        if (!configuration.isDictionary())
            continue;
        // A configuration without a readable mode counts as Automatic.
        const std::string mode = ModeOf(configuration).value_or("Automatic");
        valid = true;
        if (mode != "DoNothing" && result != "Prompt") {
            result = mode;
            valid = IsValidJoinModeFallback(String::FromCFString(mode));
        }
    }
    return valid ? String::FromCFString(result) : String();
}

bool SetJoinModeFallback(const String& value) {
    if (!IsValidJoinModeFallback(value))
        return false;
    // The constructor waits for the lock and gives a null session when it cannot be had. The lock
    // goes when the session leaves scope.
    MacOsX::SCPreferences session(String::FromAscii("Qel::OsPopups"), true);
    if (session.IsNull())
        return false;
    // Every service must take the value: one that fails makes the whole change fail.
    bool result = true;
    for (const String& id : GetWifiServiceIds()) {
        MacOsX::SmartCFRef<MacOsX::SCNetworkServiceObject> service;
        MacOsX::SmartCFRef<MacOsX::SCNetworkInterfaceObject> iface;
        if (!session.FindServiceAndInterface(id, service, iface)) {
            result = false;
            continue;
        }
        mac::Value configuration = iface->configuration();
        if (!configuration.isDictionary()) {
            result = false;
            continue;
        }
        // Skips a needless save. A missing mode compares unequal to every value, so even Automatic
        // is then written out.
        if (ModeOf(configuration) == value.ToCFString())
            continue;
        // Replaces only this key in the copied configuration, as a one-element array, the form
        // ModeOf reads back.
        configuration.set(kJoinModeKey, mac::Value(mac::Array{mac::Value(value.ToCFString())}));
        // Each service is saved on its own, so earlier ones keep the new value when a later one
        // fails; SetOsPopups undoes that by reverting the failed key as well.
        if (!iface->setConfiguration(configuration) || !session.Save())
            result = false;
    }
    return result;
}

namespace Internal {

void ForgetOriginalSettings() {
    MutexLocker lock(GetState().mutex);
    // Until OriginalSettings is called again, SetOsPopups refuses every change.
    GetState().original.clear();
}

} // namespace Internal

} // namespace OsPopups

} // namespace Qel
