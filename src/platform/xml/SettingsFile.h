#pragma once
// The wizard's settings file ("settings.xml"), read once into a dictionary. A file that cannot be
// read or does not parse gives no object and one warning in the application log.

#include "mac/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

// settings.xml: every child element of the "Settings" root is one setting, its element name the
// setting's name and its text its value.
class SettingsFile {
public:
    static std::shared_ptr<SettingsFile> initWithPath(const std::string& macPath);
    static std::shared_ptr<SettingsFile> initWithURL(const std::string& fileURL);
    static std::shared_ptr<SettingsFile> initWithSettingsData(const std::string& bytes);
    // The main bundle's unlocalized "settings.xml"; none when it is absent.
    static std::shared_ptr<SettingsFile> defaultSettingsFile();

    std::optional<std::string> valueForSetting(const std::string& name) const;
    const mac::Value& settings() const { return settings_; }

    explicit SettingsFile(mac::Value settings) : settings_(std::move(settings)) {}
    // The table filled in place by `fill` (moving a freshly made table here makes gcc see uninitialised storage).
    template <typename Fill> SettingsFile(std::in_place_t, Fill fill) : settings_(mac::Dictionary{}) {
        fill(settings_);
    }

private:
    mac::Value settings_;
};
