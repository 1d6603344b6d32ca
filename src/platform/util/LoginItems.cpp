/*
 * Reads, edits and prints the login window's list of items. Each change is a cycle of its own:
 * LoginItemsCopyList fetches a copy, the copy is edited, and LoginItemsSetList writes the whole
 * array back and synchronises. LoginItem works on the current user and compares paths without
 * regard to case, while the free functions take the user as an argument and match paths exactly.
 * No list is held between calls, so an index is good only until the list changes.
 */
#include "platform/util/LoginItems.h"

#include "mac/AppleScript.h"
#include "mac/Bundle.h"
#include "mac/PlatformRoot.h"
#include "mac/StringCase.h"

#include <algorithm>
#include <cstdio>

namespace {

using mac::PreferencesUser;
using mac::Value;

// Longest value, in UTF-8 bytes, that the printers write.
constexpr std::size_t kPrintableValueBytes = 1023;

// The caller passes lowerPath already in lower case; only the entry's own path is lowered here.
bool entryHasPath(const Value& entry, const std::string& lowerPath) {
    const Value* path = entry.find(kLoginItemPathKey);
    return path && path->isString() && mac::lowercaseString(path->string()) == lowerPath;
}

// Asks "System Events" to add the running application as the hidden item "StatusIcon" unless one of
// that name is listed. The path goes into the script as a quoted literal only.
void installRunningApplicationWithScript() {
    const std::string applicationPath = mac::Bundle::main()->bundlePath();
    const std::string name = mac::AppleScript::quotedString(kStatusIconLoginItemName);
    const std::string source = "set appPath to " + mac::AppleScript::quotedString(applicationPath) +
                               "\n"
                               "tell application \"System Events\"\n"
                               "\tif not (exists login item " +
                               name +
                               ") then\n"
                               "\t\tmake login item at end with properties {hidden:true, path:appPath, name:" +
                               name +
                               "}\n"
                               "\tend if\n"
                               "end tell\n";
    // The outcome of the script is not passed on to the caller.
    mac::AppleScript(source).execute();
}

} // namespace

void LoginItem::installLoginItemPath(const std::string& path) {
    auto list = LoginItemsCopyList(PreferencesUser::Current);
    // Only a missing or non-array value leads here; an empty array is a list and gets the entry
    // below.
    if (!list) {
        installRunningApplicationWithScript();
        return;
    }
    const std::string lowerPath = mac::lowercaseString(path);
    if (std::any_of(list->begin(), list->end(), [&](const Value& e) { return entryHasPath(e, lowerPath); }))
        return;
    list->push_back(Value::dictionary({{kLoginItemHideKey, false}, {kLoginItemPathKey, path}}));
    LoginItemsSetList(PreferencesUser::Current, *list);
}

void LoginItem::removeLoginItemPath(const std::string& path) {
    auto list = LoginItemsCopyList(PreferencesUser::Current);
    if (!list)
        return;
    const std::string lowerPath = mac::lowercaseString(path);
    auto found = std::find_if(list->begin(), list->end(), [&](const Value& e) { return entryHasPath(e, lowerPath); });
    if (found == list->end())
        return;
    // A copy is needed: std::remove shifts elements over the found one while still comparing, so a
    // reference into the list would change its value midway.
    const Value removed = *found;
    // Equality covers the whole entry, so one with the same path but another hide setting stays.
    list->erase(std::remove(list->begin(), list->end(), removed), list->end());
    LoginItemsSetList(PreferencesUser::Current, *list);
}

std::optional<mac::Array> LoginItemsCopyList(PreferencesUser user) {
    Value list = mac::Preferences::copyValue(kLoginItemsKey, kLoginWindowDomain, user);
    if (!list.isArray())
        return std::nullopt;
    return list.arrayValue();
}

long LoginItemsCount(PreferencesUser user) {
    auto list = LoginItemsCopyList(user);
    return list ? static_cast<long>(list->size()) : 0;
}

// Replaces the stored array as a whole, so pass the complete list, with entries of other kinds
// included.
bool LoginItemsSetList(PreferencesUser user, const mac::Array& list) {
    mac::Preferences::setValue(kLoginItemsKey, Value(list), kLoginWindowDomain, user);
    return mac::Preferences::synchronize(kLoginWindowDomain, user);
}

bool LoginItemsAdd(PreferencesUser user, const std::string& path, bool hide) {
    // A missing list starts as an empty one here, unlike in installLoginItemPath, which turns to
    // the script.
    mac::Array list = LoginItemsCopyList(user).value_or(mac::Array{});
    list.push_back(Value::dictionary({{kLoginItemHideKey, hide}, {kLoginItemPathKey, path}}));
    return LoginItemsSetList(user, list);
}

bool LoginItemsRemoveAtIndex(PreferencesUser user, long index) {
    auto list = LoginItemsCopyList(user);
    if (!list || index < 0 || index >= static_cast<long>(list->size()))
        return false;
    // Later entries move down by one: after removing index 1 of three, the former index 2 is 1.
    // Remove several from the highest index down.
    list->erase(list->begin() + index);
    return LoginItemsSetList(user, *list);
}

// Takes out one entry per call; further entries with the same path stay, even when they are
// identical.
bool LoginItemsRemoveWithPath(PreferencesUser user, const std::string& path) {
    auto list = LoginItemsCopyList(user);
    if (!list)
        return false;
    auto found = std::find_if(list->begin(), list->end(), [&](const Value& e) {
        const Value* p = e.find(kLoginItemPathKey);
        return p && p->isString() && p->string() == path;
    });
    if (found == list->end())
        return false;
    list->erase(found);
    return LoginItemsSetList(user, *list);
}

std::optional<std::string> LoginItemsCopyProperty(PreferencesUser user, int property, long index) {
    auto list = LoginItemsCopyList(user);
    if (!list || index < 0 || index >= static_cast<long>(list->size()))
        return std::nullopt;
    const Value& entry = (*list)[static_cast<std::size_t>(index)];
    if (!entry.isDictionary())
        return std::nullopt;
    // Both properties come from the stored path: "/Applications/Foo.app" gives itself or
    // "Foo.app".
    if (property == kLoginItemFullPath || property == kLoginItemExecutableName) {
        const Value& path = entry[kLoginItemPathKey];
        if (!path.isString())
            return std::nullopt;
        return property == kLoginItemFullPath ? path.string() : mac::lastPathComponent(path.string());
    }
    const Value& hide = entry[kLoginItemHideKey];
    if (!hide.isBool())
        return std::nullopt;
    return std::string(hide.asBool() ? "Yes" : "No");
}

void LoginItemsPrintItem(PreferencesUser user, long index) {
    if (index < 0 || index >= LoginItemsCount(user))
        return;
    // The width of 25 right-aligns the labels, so that the values start in one column.
    std::printf("\n%25s%ld\n", "Index: ", index);
    static const std::pair<const char*, int> lines[] = {
        {"Full path to App: ", kLoginItemFullPath},
        {"Hide on launch: ", kLoginItemHideOnLaunch},
        {"Executable Name: ", kLoginItemExecutableName},
    };
    for (const auto& [label, property] : lines) {
        auto value = LoginItemsCopyProperty(user, property, index);
        // A property without a value, or with one over the limit, loses its whole line instead of
        // being cut short. For an entry that is not a dictionary only the index line appears.
        if (value && value->size() <= kPrintableValueBytes)
            std::printf("%25s%s\n", label, value->c_str());
    }
    std::fflush(stdout);
}

void LoginItemsPrintAll(PreferencesUser user) {
    // Zero stands for a missing list as well as an empty one. LoginItemsPrintItem checks the index
    // again against a fresh copy, so a list that shrinks during the loop prints fewer items.
    const long count = LoginItemsCount(user);
    if (count == 0) {
        std::printf("\nThere are no login items.\n");
        std::fflush(stdout);
        return;
    }
    for (long i = 0; i < count; ++i)
        LoginItemsPrintItem(user, i);
}
