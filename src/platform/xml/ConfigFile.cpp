/*
 * Path, URL and raw data all end in configFileFromBytes, which parses the bytes and makes an
 * object even when there is nothing to parse, so a caller gets an empty switch table instead of
 * null.
 */
#include "platform/xml/ConfigFile.h"

#include "platform/log/TeskLog.h"
#include "platform/xml/ResourceReaders.h"
#include "platform/xml/XmlDocument.h"

namespace {

constexpr const char* kConfigFileWhat = "the configuration file";

std::shared_ptr<ConfigFile> configFileFromBytes(const std::optional<std::string>& bytes, const std::string& where) {
    // Missing bytes were already reported by the step that failed to get them, so parsing is
    // skipped and no second warning is logged.
    auto root = bytes ? ParseWizardFile(*bytes, kConfigFileWhat, where) : nullptr;
    if (root && root->name != "configuration")
        TeskLog(kTeskLogWarning, "The configuration file \"%@\" has no configuration root: it holds no switches",
                where);
    return std::make_shared<ConfigFile>(std::in_place, [&](mac::Value& switches) {
        if (root && root->name == "configuration")
            CollectWizardSwitches(*root, switches);
    });
}

} // namespace

std::shared_ptr<ConfigFile> ConfigFile::initWithPath(const std::string& macPath) {
    return configFileFromBytes(ReadWizardFileBytes(macPath, kConfigFileWhat), macPath);
}

std::shared_ptr<ConfigFile> ConfigFile::initWithURL(const std::string& fileURL) {
    auto path = WizardFilePathOfURL(fileURL, kConfigFileWhat);
    // A URL without a path goes on as missing bytes, which gives the empty table;
    // WizardFilePathOfURL has already logged the reason.
    return path ? initWithPath(*path) : configFileFromBytes(std::nullopt, fileURL);
}

std::shared_ptr<ConfigFile> ConfigFile::initWithConfigData(const std::string& bytes) {
    return configFileFromBytes(bytes, "(data)");
}

mac::Value ConfigFile::valueForSwitch(const std::string& name) const {
    return switches_[name];
}

bool ConfigFile::boolValueForSwitch(const std::string& name) const {
    return switches_[name].asBool(false);
}
