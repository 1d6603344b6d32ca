#include "support/FixtureResourceLoader.h"

#include "setup/services/GeneratedIdentifiers.h"
#include "setup/services/ProductIdentity.h"

#include <stdexcept>

namespace testsupport {

namespace {

std::vector<std::string> words(const mac::Value& list) {
    std::vector<std::string> out;
    if (list.isArray())
        for (const mac::Value& word : list.arrayValue())
            if (word.isString())
                out.push_back(word.string());
    return out;
}

} // namespace

std::shared_ptr<FixtureResourceLoader> FixtureResourceLoader::standard() {
    return fromFile(std::filesystem::path(RS_SOURCE_DIR) / "tests" / "support" / "fixtures" / "ResourceStrings.plist");
}

std::shared_ptr<FixtureResourceLoader> FixtureResourceLoader::fromFile(const std::filesystem::path& file) {
    std::string error;
    auto fixture = mac::readPlistFile(file, &error);
    if (!fixture || !fixture->isDictionary())
        throw std::runtime_error("cannot read the resource fixture " + file.string() + ": " + error);
    return std::make_shared<FixtureResourceLoader>(*fixture);
}

FixtureResourceLoader::FixtureResourceLoader(const mac::Value& fixture) : locale_(fixture["Locale"].asString("en_US")) {
    if (fixture["Strings"].isDictionary())
        for (const auto& [id, text] : fixture["Strings"].dictionaryValue())
            if (text.isString())
                strings_[std::stoi(id)] = text.string();
    const mac::Value& ssid = fixture["SSIDWords"];
    const mac::Value& password = fixture["PasswordWords"];
    if (ssid.isArray() && ssid.size() == 2) {
        ssidFirst_ = words(ssid.at(0));
        ssidSecond_ = words(ssid.at(1));
    }
    if (password.isArray() && password.size() == 2) {
        passwordFirst_ = words(password.at(0));
        passwordSecond_ = words(password.at(1));
    }
}

std::optional<std::string> FixtureResourceLoader::localizedStringForID(int stringId) {
    auto it = strings_.find(stringId);
    if (it == strings_.end())
        return std::nullopt;
    return it->second;
}

std::string FixtureResourceLoader::generateSSID() {
    return MakeRandomWordPair(ssidFirst_, ssidSecond_);
}

std::string FixtureResourceLoader::generatePassword() {
    return MakeRandomWordPair(passwordFirst_, passwordSecond_);
}

std::string FixtureResourceLoader::generateGuestSSIDFromSSID(const std::string& ssid) {
    return MakeGuestSSID(ssid, localizedStringForID(kGuestSSIDSuffixStringId).value_or(std::string()));
}

} // namespace testsupport
