#pragma once
// The application's one resource loader: the wizard's lookup by language, plus the choice of the
// interface language at start, the wizard's settings file, the localized string table and the four
// word lists from which new wireless network names and guest passwords are made. It is also the loader
// the set-up worker asks for strings and generated names, so the pages and the worker share it.
//
// A word list is a UTF-8 text of words separated by runs of white space and line breaks. A missing or
// empty list must still give the worker a name: the generated values then come from the services'
// random texts, never an empty one.

#include "services/ResourceLoader.h"
#include "wizard/resources/ResourceLoader.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class DyvFile;
class SettingsFile;

// The words of a text in order: runs of spaces, tabs, carriage returns, line feeds (and the other
// ASCII white space) separate them; no word is empty.
std::vector<std::string> componentsSeperatedByWhiteSpace(const std::string& text);

class HSResourceLoader : public wizard::ResourceLoader, public ::ResourceLoader {
public:
    // The one shared loader, made (and its language chosen) on first use.
    static std::shared_ptr<HSResourceLoader> resourceLoader();
    // Forgets the shared loader (tests that lay out a new world).
    static void resetSharedLoader();

    // Chooses the language (reload) at once.
    HSResourceLoader();
    // Chooses the language from the stored preferences and sets it.
    void reload();
    void lcidChanged() override { reloadResourceFiles(); }
    void reloadResourceFiles();

    std::optional<std::string> localizedStringForID(unsigned stringId) override;
    std::optional<std::string> controlTitleStringForID(unsigned stringId) override;
    std::optional<std::string> valueForSetting(const std::string& name) const;
    bool boolValueForSetting(const std::string& name) const;

    // The worker's view.
    std::optional<std::string> localizedStringForID(int stringId) override;
    std::string locale() override { return wizard::ResourceLoader::locale(); }
    std::string generateSSID() override;
    std::string generatePassword() override;
    std::string generateGuestSSIDFromSSID(const std::string& ssid) override;

    const std::vector<std::string>& ssidFirstWords() const { return ssid1_; }
    const std::vector<std::string>& ssidSecondWords() const { return ssid2_; }
    const std::vector<std::string>& passwordFirstWords() const { return pass1_; }
    const std::vector<std::string>& passwordSecondWords() const { return pass2_; }

    static constexpr const char* kSSIDFirstWords = "ssid.first.words";
    static constexpr const char* kSSIDSecondWords = "ssid.second.words";
    static constexpr const char* kPasswordFirstWords = "guest.password.first.words";
    static constexpr const char* kPasswordSecondWords = "guest.password.second.words";

private:
    std::vector<std::string> loadWords(const char* name);

    std::shared_ptr<SettingsFile> settingsFile_;
    std::shared_ptr<DyvFile> dyvFile_;
    std::vector<std::string> ssid1_, ssid2_, pass1_, pass2_;
};
