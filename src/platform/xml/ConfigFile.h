#pragma once
// The diagnostics switches of the bundle's config.xml as the wizard reads them. A file that is missing
// or does not parse gives an empty switch table and one warning in the application log.

#include "mac/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

// config.xml's diagnostics switches (CollectWizardSwitches, ResourceReaders.h). Always an object.
class ConfigFile {
public:
    static std::shared_ptr<ConfigFile> initWithPath(const std::string& macPath);
    static std::shared_ptr<ConfigFile> initWithURL(const std::string& fileURL);
    static std::shared_ptr<ConfigFile> initWithConfigData(const std::string& bytes);

    // A boolean for a bool switch, the level text for a trace switch; null when absent.
    mac::Value valueForSwitch(const std::string& name) const;
    // The value as a boolean when it is a number or a text that reads as one, else false.
    bool boolValueForSwitch(const std::string& name) const;
    const mac::Value& switches() const { return switches_; }

    explicit ConfigFile(mac::Value switches) : switches_(std::move(switches)) {}
    // The table filled in place by `fill` (moving a freshly made table here makes gcc see uninitialised storage).
    template <typename Fill> ConfigFile(std::in_place_t, Fill fill) : switches_(mac::Dictionary{}) { fill(switches_); }

private:
    mac::Value switches_;
};
