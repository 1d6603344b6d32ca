/*
 * Loads a table of numbered strings and two pairs of word lists from a property list, and answers
 * lookups and name generation from them. fromMainBundle finds the file for a locale number, checks
 * its size, parses it and passes the dictionary to the constructor, which copies out the entries
 * of the right type and skips the others. After that the tables are not changed, and the
 * generators draw on the word lists it filled.
 */
#include "setup/headless/PlistResourceLoader.h"

#include "mac/Bundle.h"
#include "mac/PlatformRoot.h"
#include "platform/xml/ResourceReaders.h"
#include "services/GeneratedIdentifiers.h"
#include "services/ProductIdentity.h"

#include <cctype>

namespace {

constexpr const char* kStringsFile = "SetupStrings";

// Entries that are not strings are dropped, and a value that is not an array gives an empty list.
std::vector<std::string> words(const mac::Value& list) {
    std::vector<std::string> out;
    if (list.isArray())
        for (const mac::Value& word : list.arrayValue())
            if (word.isString())
                out.push_back(word.string());
    return out;
}

// At most 9 digits, so std::stoi cannot overflow: 999999999 still fits a 32-bit int. A sign or a
// space is refused as well, so "-5" is no id.
bool isNumber(const std::string& text) {
    if (text.empty() || text.size() > 9)
        return false;
    for (unsigned char c : text)
        if (!std::isdigit(c))
            return false;
    return true;
}

} // namespace

PlistResourceLoader::PlistResourceLoader(const mac::Value& strings) : locale_(strings["Locale"].asString("en_US")) {
    if (strings["Strings"].isDictionary())
        for (const auto& [id, text] : strings["Strings"].dictionaryValue())
            if (text.isString() && isNumber(id))
                strings_[std::stoi(id)] = text.string();
    const mac::Value& ssid = strings["SSIDWords"];
    const mac::Value& password = strings["PasswordWords"];
    // A pair is taken only when there are exactly two lists; otherwise both stay empty.
    if (ssid.isArray() && ssid.size() == 2) {
        ssidFirst_ = words(ssid.at(0));
        ssidSecond_ = words(ssid.at(1));
    }
    if (password.isArray() && password.size() == 2) {
        passwordFirst_ = words(password.at(0));
        passwordSecond_ = words(password.at(1));
    }
}

std::shared_ptr<PlistResourceLoader> PlistResourceLoader::fromMainBundle(int lcid, std::string* error) {
    const auto bundle = mac::Bundle::main();
    const std::string folder = "lcid/" + std::to_string(lcid);
    std::optional<std::string> path = bundle ? bundle->pathForResource(kStringsFile, "plist", folder) : std::nullopt;
    std::optional<std::filesystem::path> host = path ? mac::PlatformRoot::tryMap(*path) : std::nullopt;
    std::string why;
    std::optional<mac::Value> strings;
    // The size is checked before the file is parsed, so an oversized one is never read as a
    // property list. With no mapped path neither branch runs, why stays empty and the error text
    // ends after the folder.
    if (const std::optional<std::string> tooLarge = host ? FileTooLarge(*host, kMaximumStringTableBytes) : std::nullopt)
        why = *tooLarge;
    else if (host)
        strings = mac::readPlistFile(*host, &why);
    if (!strings || !strings->isDictionary()) {
        if (error)
            *error = std::string("no readable ") + kStringsFile + ".plist in the bundle's " + folder +
                     (why.empty() ? std::string() : ": " + why);
        return nullptr;
    }
    return std::make_shared<PlistResourceLoader>(*strings);
}

std::optional<std::string> PlistResourceLoader::localizedStringForID(int stringId) {
    auto it = strings_.find(stringId);
    if (it == strings_.end())
        return std::nullopt;
    return it->second;
}

std::string PlistResourceLoader::generateSSID() {
    return MakeRandomWordPair(ssidFirst_, ssidSecond_);
}

std::string PlistResourceLoader::generatePassword() {
    return MakeRandomWordPair(passwordFirst_, passwordSecond_);
}

std::string PlistResourceLoader::generateGuestSSIDFromSSID(const std::string& ssid) {
    // With no suffix string in the table, the guest name is made with an empty suffix.
    return MakeGuestSSID(ssid, localizedStringForID(kGuestSSIDSuffixStringId).value_or(std::string()));
}
