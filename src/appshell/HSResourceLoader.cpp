/*
 * Picks the interface language, loads the files found for it, and answers lookups of texts,
 * settings and generated names from them. The constructor runs reload, which hands the chosen
 * language to setLcid; the lcidChanged override leads from a language change to
 * reloadResourceFiles, which replaces the settings, the string table and the word lists together.
 * Lookups read what the last load left, and a file that did not load counts as having no value.
 * The lock guards only the pointer to the shared loader, not its content.
 */
#include "appshell/HSResourceLoader.h"

#include "platform/lcid/TeskLCID.h"
#include "platform/log/TeskLog.h"
#include "platform/xml/DyvFile.h"
#include "platform/xml/ResourceReaders.h"
#include "platform/xml/SettingsFile.h"
#include "services/GeneratedIdentifiers.h"
#include "services/HSStoredPreferences.h"
#include "services/InstallCleanup.h"
#include "services/ProductIdentity.h"

#include <mutex>
#include <random>
#include <strings.h>

namespace {

std::mutex gSharedLoaderLock;
std::shared_ptr<HSResourceLoader> gSharedLoader;

bool isWordSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Random text of the given length when the system's generator fails too: a name must never be empty.
std::string lastResortText(std::size_t length) {
    static constexpr char kLetters[] = "abcdefghjkmnpqrstuvwxyz23456789";
    std::random_device device;
    // The upper bound is inclusive and sizeof counts the closing NUL: 31 characters make sizeof
    // 32, so the highest index is 30, the '9'. A bound of 31 could put a NUL into the text.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kLetters) - 2);
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text += kLetters[pick(device)];
    return text;
}

constexpr int kGeneratedSSIDLength = 10;

} // namespace

std::vector<std::string> componentsSeperatedByWhiteSpace(const std::string& text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isWordSeparator(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !isWordSeparator(text[i]))
            ++i;
        // Trailing separators leave an empty run: "red fox\n" gives "red" (0 to 3) and "fox" (4 to
        // 7), then i and start are both 8 and nothing is added.
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::shared_ptr<HSResourceLoader> HSResourceLoader::resourceLoader() {
    std::lock_guard<std::mutex> hold(gSharedLoaderLock);
    // Built while the lock is held, so two first callers get the same loader. The mutex is not
    // recursive: nothing the constructor runs may call resourceLoader.
    if (!gSharedLoader)
        gSharedLoader = std::make_shared<HSResourceLoader>();
    return gSharedLoader;
}

void HSResourceLoader::resetSharedLoader() {
    std::lock_guard<std::mutex> hold(gSharedLoaderLock);
    // A caller still holding the old loader keeps it alive; the next resourceLoader call makes a
    // new one.
    gSharedLoader.reset();
}

HSResourceLoader::HSResourceLoader() {
    reload();
}

void HSResourceLoader::reload() {
    const auto preferences = HSStoredPreferences::storedPreferences();
    // 0 means no preference, also when the stored preferences themselves are absent.
    TeskLCID::Lcid preferred = preferences ? preferences->getLanguagePreference() : 0;
    // After its own update restarted it, the application keeps the language the user had.
    if (preferences && !preferences->getSkipPreemptiveUpdateCheck() && IsApplicationInstalled() && preferred == 0)
        preferred = kFallbackLcid;
    const TeskLCID::Lcid chosen = TeskLCID::preferredUserLcid(preferred);
    TeskLog(kTeskLogInfo, "set lcid = %d", int(chosen));
    setLcid(chosen);
}

void HSResourceLoader::reloadResourceFiles() {
    const auto settings = pathForResource("settings", "xml");
    // Overwritten even when no file is found, so values of the former language do not linger;
    // lookups then return nullopt.
    settingsFile_ = settings ? SettingsFile::initWithPath(*settings) : nullptr;
    const auto strings = pathForResource("resource_strings", "dyv");
    dyvFile_ = strings ? DyvFile::initWithPath(*strings) : nullptr;
    ssid1_ = loadWords(kSSIDFirstWords);
    ssid2_ = loadWords(kSSIDSecondWords);
    pass1_ = loadWords(kPasswordFirstWords);
    pass2_ = loadWords(kPasswordSecondWords);
}

std::vector<std::string> HSResourceLoader::loadWords(const char* name) {
    const auto path = pathForResource(name, "dict");
    if (!path)
        return {};
    const auto bytes = ReadWizardFileBytes(*path, "word list");
    return bytes ? componentsSeperatedByWhiteSpace(*bytes) : std::vector<std::string>{};
}

std::optional<std::string> HSResourceLoader::localizedStringForID(unsigned stringId) {
    return dyvFile_ ? dyvFile_->localizedStringForID(stringId) : std::nullopt;
}

std::optional<std::string> HSResourceLoader::controlTitleStringForID(unsigned stringId) {
    return dyvFile_ ? dyvFile_->controlTitleStringForID(stringId) : std::nullopt;
}

std::optional<std::string> HSResourceLoader::localizedStringForID(int stringId) {
    // Without this test -1 would turn into the largest unsigned value and be looked up as an id.
    if (stringId < 0)
        return std::nullopt;
    return localizedStringForID(unsigned(stringId));
}

std::optional<std::string> HSResourceLoader::valueForSetting(const std::string& name) const {
    return settingsFile_ ? settingsFile_->valueForSetting(name) : std::nullopt;
}

bool HSResourceLoader::boolValueForSetting(const std::string& name) const {
    const auto value = valueForSetting(name);
    // "TRUE" and "true" both count; a missing setting, "1" or "yes" gives false.
    return value && ::strcasecmp(value->c_str(), "true") == 0;
}

std::string HSResourceLoader::generateSSID() {
    if (!ssid1_.empty() && !ssid2_.empty())
        return MakeRandomWordPair(ssid1_, ssid2_);
    TeskLog(kTeskLogWarning, "A network name word list is missing or empty; the name is a random text");
    std::string name = MakeRandomString(kGeneratedSSIDLength);
    return name.empty() ? lastResortText(kGeneratedSSIDLength) : name;
}

std::string HSResourceLoader::generatePassword() {
    if (!pass1_.empty() && !pass2_.empty())
        return MakeRandomWordPair(pass1_, pass2_);
    TeskLog(kTeskLogWarning, "A guest password word list is missing or empty; the password is a random text");
    std::string password = MakeRandomWirelessPassword();
    return password.empty() ? lastResortText(kGeneratedSSIDLength) : password;
}

std::string HSResourceLoader::generateGuestSSIDFromSSID(const std::string& ssid) {
    // The cast picks the unsigned overload; when the suffix text is not found, MakeGuestSSID
    // receives an empty string.
    return MakeGuestSSID(ssid, localizedStringForID(unsigned(kGuestSSIDSuffixStringId)).value_or(std::string()));
}
