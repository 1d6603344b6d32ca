#pragma once
// A resource loader over fixture strings and word lists, for the worker's and the pages' tests. The
// fixture is a property list:
//   { Locale = "en_US"; Strings = { "10091" = "..."; ... };
//     SSIDWords = ( (first words), (second words) ); PasswordWords = ( (first), (second) ) }
// tests/support/fixtures/ResourceStrings.plist is the default one.

#include "setup/worker/ResourceLoader.h"

#include "mac/Value.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class FixtureResourceLoader : public ResourceLoader {
public:
    // The default fixture.
    static std::shared_ptr<FixtureResourceLoader> standard();
    // Throws std::runtime_error when the file cannot be read.
    static std::shared_ptr<FixtureResourceLoader> fromFile(const std::filesystem::path& file);
    explicit FixtureResourceLoader(const mac::Value& fixture);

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

} // namespace testsupport
