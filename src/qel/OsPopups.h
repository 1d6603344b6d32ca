#pragma once
// Operating-system settings that decide whether the Mac shows its own prompts, kept as lists of
// key/value pairs so that a caller can change them, restore what the user had or set defaults, with
// a revert when a change fails half-way. The one known setting is "AJMF", the Wi-Fi join-mode
// fallback of every Wi-Fi interface, read and written through a preferences session.

#include "qel/String.h"

#include <vector>

namespace Qel {

struct KeyValuePair {
    KeyValuePair() = default;
    KeyValuePair(const String& k, const String& v) : key(k), value(v) {}

    String key;
    String value;

    // The first pair with the key (case-sensitive), or the end of the list.
    static std::vector<KeyValuePair>::iterator Find(std::vector<KeyValuePair>& list, const String& key);
    static std::vector<KeyValuePair>::const_iterator Find(const std::vector<KeyValuePair>& list, const String& key);
};

// An entry of the settings table.
struct OSP_KVP_Entry {
    String key;
    String defaultValue;
    String (*getter)();
    bool (*validator)(const String&);
    bool (*setter)(const String&);
};

namespace OsPopups {

using Settings = std::vector<KeyValuePair>;

// Reads the current settings once per process (until a read succeeds) and returns the stored list.
Settings OriginalSettings();
Settings ReadCurrentSettings();
bool ValidateSettings(const Settings& list);
bool SettingsAreEqual(const Settings& a, const Settings& b);
bool ApplySettingsForKey(const String& key, const String& value);
// Applies the pairs in order; on a failure the applied ones are put back to the values read first.
bool SetOsPopups(const Settings& list);
bool RestoreOsPopups();
bool SetOsPopupsToDefaults();
String SettingsToString(const Settings& list);
Settings SettingsFromString(const String& text);

bool IsValidJoinModeFallback(const String& value);
// The current set's Wi-Fi services, in service order.
std::vector<String> GetWifiServiceIds();
// "Prompt" when any Wi-Fi interface prompts, else the first other mode in service order, else
// "DoNothing"; empty when no Wi-Fi interface has a configuration or the mode is unknown.
String GetJoinModeFallback();
bool SetJoinModeFallback(const String& value);

namespace Internal {
// Forgets the stored original list (tests that start over in a new world).
void ForgetOriginalSettings();
} // namespace Internal

} // namespace OsPopups

} // namespace Qel
