/*
 * Resolves preference keys from two in-memory dictionaries and two property list files, with the
 * typed getters all going through objectForKey. This class keeps no copy of the files: a lookup
 * that gets as far as a file loads it again, and a write loads, changes and saves the
 * application's whole file. lock_ guards the dictionaries and the writers' load-to-save cycle,
 * while objectForKey loads files without it.
 */
#include "mac/UserDefaults.h"

#include "mac/Bundle.h"
#include "mac/Host.h"
#include "mac/PlatformRoot.h"

namespace mac {

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults;
    return defaults;
}

void UserDefaults::setArguments(const std::vector<std::string>& arguments) {
    std::lock_guard<std::mutex> lock(lock_);
    Dictionary d;
    // A name needs a following value, so a last argument on its own is ignored. {"prog", "-a",
    // "1", "x", "-b"} yields only a = "1". The value is taken as it stands, even when it starts
    // with a dash.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a.size() > 1 && a[0] == '-') {
            d[a.substr(1)] = Value(arguments[i + 1]);
            ++i;
        }
    }
    arguments_ = Value(std::move(d));
}

void UserDefaults::registerDefaults(const Value& dictionary) {
    std::lock_guard<std::mutex> lock(lock_);
    // Adds to the defaults registered earlier, unlike setArguments, which replaces its whole
    // domain.
    for (const auto& [k, v] : dictionary.dictionaryValue())
        registered_.set(k, v);
}

std::string UserDefaults::globalDomainPath() {
    return Host::homeDirectory() + "/Library/Preferences/.GlobalPreferences.plist";
}

std::string UserDefaults::applicationDomainPath() {
    std::string id = Bundle::main()->bundleIdentifier();
    // Without a fallback, an empty identifier would make the file name just ".plist".
    if (id.empty())
        id = "com.tarvolk.didezez.setup";
    return Host::homeDirectory() + "/Library/Preferences/" + id + ".plist";
}

Value UserDefaults::loadDomain(const std::string& macPath) {
    // A path that does not map and a file that gives no value both end in a default Value, so
    // callers cannot tell them apart.
    auto host = PlatformRoot::tryMap(macPath);
    if (!host)
        return {};
    auto v = readPlistFile(*host);
    return v ? *v : Value();
}

Value UserDefaults::objectForKey(const std::string& key) {
    {
        // The inner scope releases the lock before the files are read. The value is copied out
        // while the lock is held, since v points into arguments_.
        std::lock_guard<std::mutex> lock(lock_);
        if (const Value* v = arguments_.find(key))
            return *v;
    }
    Value app = loadDomain(applicationDomainPath());
    if (const Value* v = app.find(key))
        return *v;
    Value global = loadDomain(globalDomainPath());
    if (const Value* v = global.find(key))
        return *v;
    std::lock_guard<std::mutex> lock(lock_);
    return registered_[key];
}

std::string UserDefaults::stringForKey(const std::string& key) {
    Value v = objectForKey(key);
    // Numbers are given as text; other types count as no string.
    return v.isString() ? v.string() : v.isNumber() ? v.description() : std::string();
}

bool UserDefaults::boolForKey(const std::string& key) {
    return objectForKey(key).asBool();
}

long long UserDefaults::integerForKey(const std::string& key) {
    return objectForKey(key).asInteger();
}

Value UserDefaults::arrayForKey(const std::string& key) {
    Value v = objectForKey(key);
    return v.isArray() ? v : Value();
}

Value UserDefaults::dictionaryForKey(const std::string& key) {
    Value v = objectForKey(key);
    return v.isDictionary() ? v : Value();
}

void UserDefaults::setObject(const std::string& key, const Value& value) {
    std::string path = applicationDomainPath();
    // Held from load to save, so two threads setting different keys through this object cannot
    // overwrite each other's change. The mutex is not recursive, so nothing called below may take
    // it again.
    std::lock_guard<std::mutex> lock(lock_);
    Value app = loadDomain(path);
    // Covers the first write, when there is no file to load yet.
    if (!app.isDictionary())
        app = Value(Dictionary{});
    app.set(key, value);
    if (auto host = PlatformRoot::tryMap(path))
        writePlistFile(*host, app, PlistFormat::Binary);
}

void UserDefaults::removeObject(const std::string& key) {
    std::string path = applicationDomainPath();
    std::lock_guard<std::mutex> lock(lock_);
    Value app = loadDomain(path);
    // The file is rewritten only when the key was there to remove.
    if (app.erase(key))
        if (auto host = PlatformRoot::tryMap(path))
            writePlistFile(*host, app, PlistFormat::Binary);
}

void UserDefaults::reset() {
    std::lock_guard<std::mutex> lock(lock_);
    // Only the in-memory domains are emptied; the files stay, and defaults must be registered
    // again afterwards.
    arguments_ = Value(Dictionary{});
    registered_ = Value(Dictionary{});
}

} // namespace mac
