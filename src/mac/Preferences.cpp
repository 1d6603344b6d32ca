/*
 * Collects preference changes in one map for the whole process and merges them into property list
 * files on request. Calls that read, set or save turn the application and user into a host path,
 * which is the map's key, and then hold one lock while they use the map and the file. Setting only
 * records a change, reading prefers a recorded change to the file, and synchronize takes the
 * records out before it tries to save them.
 */
#include "mac/Preferences.h"

#include "mac/Host.h"
#include "mac/PlatformRoot.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

namespace mac {

namespace {

namespace fs = std::filesystem;

// Held across the whole read, merge and write in synchronize, so two threads cannot overwrite each
// other's changes.
std::mutex gPreferencesLock;
// Pending changes per domain file (host path, so that roots do not mix); a null value removes the key.
std::map<fs::path, std::map<std::string, Value>> gPending;

// The name becomes part of a path, so a separator or ".." in it could point to another folder.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::optional<fs::path> domainFile(const std::string& application, PreferencesUser user) {
    const std::string macPath = Preferences::domainPath(application, user);
    if (macPath.empty())
        return std::nullopt;
    return PlatformRoot::tryMap(macPath);
}

// The saved domain: an empty one when there is no file, none when a file is there but unusable.
std::optional<Value> loadDomain(const fs::path& file) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as a file that is there, not
    // as an empty domain.
    if (!fs::exists(fs::symlink_status(file, ec)))
        return Value(Dictionary{});
    auto saved = readPlistFile(file);
    // Kept apart from the empty domain so that synchronize gives up instead of replacing an
    // unreadable file with only the pending changes.
    if (!saved || !saved->isDictionary())
        return std::nullopt;
    return saved;
}

} // namespace

std::string Preferences::domainPath(const std::string& application, PreferencesUser user) {
    if (!isPlainFileName(application))
        return {};
    const std::string library = user == PreferencesUser::Current ? Host::homeDirectory() + "/Library" : "/Library";
    return library + "/Preferences/" + application + ".plist";
}

Value Preferences::copyValue(const std::string& key, const std::string& application, PreferencesUser user) {
    auto file = domainFile(application, user);
    if (!file)
        return {};
    std::lock_guard<std::mutex> lock(gPreferencesLock);
    // A pending removal is returned as its null value, without falling through to the file that
    // still has the key.
    if (auto domain = gPending.find(*file); domain != gPending.end())
        if (auto pending = domain->second.find(key); pending != domain->second.end())
            return pending->second;
    auto saved = loadDomain(*file);
    return saved ? (*saved)[key] : Value();
}

void Preferences::setValue(const std::string& key, const Value& value, const std::string& application,
                           PreferencesUser user) {
    auto file = domainFile(application, user);
    if (!file)
        return;
    std::lock_guard<std::mutex> lock(gPreferencesLock);
    gPending[*file][key] = value;
}

bool Preferences::synchronize(const std::string& application, PreferencesUser user) {
    auto file = domainFile(application, user);
    if (!file)
        return false;
    std::lock_guard<std::mutex> lock(gPreferencesLock);
    auto pending = gPending.find(*file);
    if (pending == gPending.end())
        return true;
    // Taken out before the checks below, so each failing return also drops the changes.
    const std::map<std::string, Value> changes = std::move(pending->second);
    gPending.erase(pending);
    if (user == PreferencesUser::Any && !Host::runsAsRoot())
        return false;
    auto domain = loadDomain(*file);
    if (!domain)
        return false;
    for (const auto& [key, value] : changes) {
        if (value.isNull())
            domain->erase(key);
        else
            domain->set(key, value);
    }
    return writePlistFile(*file, *domain, PlistFormat::Binary);
}

void Preferences::discardPendingChanges() {
    std::lock_guard<std::mutex> lock(gPreferencesLock);
    gPending.clear();
}

} // namespace mac
