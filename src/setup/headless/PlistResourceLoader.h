#pragma once
// A resource loader over one property list of strings and word lists, until the wizard's own
// resource files exist:
//   { Locale = "en_US"; Strings = { "10091" = "..."; ... };
//     SSIDWords = ( (first words), (second words) ); PasswordWords = ( (first), (second) ) }
// The headless Setup reads the bundle's "SetupStrings.plist" (resources, folder "lcid/<LCID>"); the
// tests' fixture loader reads the same shape.

#include "services/ResourceLoader.h"

#include "mac/Value.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class PlistResourceLoader : public ResourceLoader {
public:
    explicit PlistResourceLoader(const mac::Value& strings);
    // The main bundle's strings for the LCID; none when the bundle has no readable file.
    static std::shared_ptr<PlistResourceLoader> fromMainBundle(int lcid, std::string* error = nullptr);

    std::optional<std::string> localizedStringForID(int stringId) override;
    std::string locale() override { return locale_; }
    std::string generateSSID() override;
    std::string generatePassword() override;
    std::string generateGuestSSIDFromSSID(const std::string& ssid) override;

private:
    std::string locale_;
    std::map<int, std::string> strings_;
    std::vector<std::string> ssidFirst_, ssidSecond_, passwordFirst_, passwordSecond_;
};
