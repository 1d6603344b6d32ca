#pragma once
// The application's resource loader as the worker and the pages use it: localized strings by number
// and the generated network names and passwords. The application shell gives the real one (string
// files and word lists of the bundle); tests give a loader over fixture strings and word lists
// (tests/support/FixtureResourceLoader.h). Shared by reference; called from either thread.

#include <optional>
#include <string>

class ResourceLoader {
public:
    virtual ~ResourceLoader() = default;

    // The string with that number in the loader's language, or none.
    virtual std::optional<std::string> localizedStringForID(int stringId) = 0;
    // The locale identifier of the loader's language ("en_US").
    virtual std::string locale() = 0;
    // A new network name: a word of the first SSID list, then one of the second.
    virtual std::string generateSSID() = 0;
    // A new password: a word of the first password list, then one of the second.
    virtual std::string generatePassword() = 0;
    // The guest network name: the name shortened so that it and the localized guest suffix (string
    // 10019) fit in 32 characters, then the suffix.
    virtual std::string generateGuestSSIDFromSSID(const std::string& ssid) = 0;
};

// The string id of the guest network's suffix.
inline constexpr int kGuestSSIDSuffixStringId = 10019;
