#pragma once
// Login items: the applications the login window starts when a user logs in, kept in the preferences
// domain "loginwindow" under "AutoLaunchedApplicationDictionary" as an array of {"Path": text,
// "Hide": boolean} dictionaries (mac/Preferences.h). `LoginItem` changes the current user's items;
// the free functions take the user domain (the current user, or any user: the machine's list, which
// only root can change) and can also count, list and print the items. Entries of another kind in the
// list are kept and skipped where a dictionary is needed.

#include "mac/Preferences.h"
#include "mac/Value.h"

#include <optional>
#include <string>

inline constexpr const char* kLoginWindowDomain = "loginwindow";
inline constexpr const char* kLoginItemsKey = "AutoLaunchedApplicationDictionary";
inline constexpr const char* kLoginItemPathKey = "Path";
inline constexpr const char* kLoginItemHideKey = "Hide";
// The item the installer adds for the running application when the login window has no list yet.
inline constexpr const char* kStatusIconLoginItemName = "StatusIcon";

class LoginItem {
public:
    // Adds the path, not hidden, unless an item with that path in any letter case is listed. When
    // the login window has no list at all, asks "System Events" to add the running application as
    // the hidden item "StatusIcon" instead (and the path is not used).
    static void installLoginItemPath(const std::string& path);
    // Removes the first item whose path matches in any letter case, and every entry equal to it.
    static void removeLoginItemPath(const std::string& path);
};

// Which property LoginItemsCopyProperty gives; any other value counts as the hide setting.
enum LoginItemProperty : int {
    kLoginItemFullPath = 1,
    kLoginItemExecutableName = 2, // the last component of the path
    kLoginItemHideOnLaunch = 3,   // "Yes" or "No"
};

// The list, or none when there is none or the stored value is not an array.
std::optional<mac::Array> LoginItemsCopyList(mac::PreferencesUser user);
long LoginItemsCount(mac::PreferencesUser user);
// Stores the list and synchronises the domain; true when the synchronisation succeeded.
bool LoginItemsSetList(mac::PreferencesUser user, const mac::Array& list);
// Appends {"Hide": hide, "Path": path} whether or not the path is listed already.
bool LoginItemsAdd(mac::PreferencesUser user, const std::string& path, bool hide);
// False without a list or for an index outside it.
bool LoginItemsRemoveAtIndex(mac::PreferencesUser user, long index);
// Removes the first dictionary entry whose path equals this one exactly; false when there is none.
bool LoginItemsRemoveWithPath(mac::PreferencesUser user, const std::string& path);
// None for an index outside the list, an entry that is not a dictionary, or a value that is missing
// or of the wrong kind ("Path" must be text, "Hide" a boolean).
std::optional<std::string> LoginItemsCopyProperty(mac::PreferencesUser user, int property, long index);
// Standard output: one item (nothing for an index outside the list), or every item.
void LoginItemsPrintItem(mac::PreferencesUser user, long index);
void LoginItemsPrintAll(mac::PreferencesUser user);
