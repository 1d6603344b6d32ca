#include "platform/setup/HSSettings.h"

#include "mac/Format.h"
#include "mac/PlatformRoot.h"
#include "mac/XmlParser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace {

constexpr const char* kInstalledFormat = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Cache/%@";
constexpr const char* kSettingsRelative = "Settings/Settings.xml";
constexpr const char* kPreviousGeneration =
    "/Library/Application Support/Zorva Systems/Zorva Rurarud/Cache/Settings/Settings.xml";
constexpr const char* kOldLayout = "/Applications/Zorva Rurarud.app/Contents/Resources/Cache/Settings/Settings.xml";

std::mutex gSharedLock;
std::shared_ptr<HSSettings> gInstalled;

bool macFileExists(const std::string& macPath) {
    auto host = mac::PlatformRoot::tryMap(macPath);
    std::error_code ec;
    return host && std::filesystem::is_regular_file(*host, ec);
}

struct RootElement {
    bool seen = false;
    std::string name;
    std::map<std::string, std::string> attributes;
};

// The document's root element; none when the text is not a well-formed document.
std::optional<RootElement> parseRoot(const std::string& text) {
    RootElement root;
    mac::XmlParser parser("UTF-8");
    parser.didStartElement = [&root](const std::string& name, const mac::XmlAttributes& attributes) {
        if (root.seen)
            return;
        root.seen = true;
        root.name = name;
        for (const auto& [key, value] : attributes)
            root.attributes[key] = value;
    };
    if (!parser.parse(text) || !root.seen)
        return std::nullopt;
    return root;
}

} // namespace

std::string HSSettings::settingsFilePathForInstalledTool() {
    std::string current = mac::format(kInstalledFormat, kSettingsRelative);
    if (!macFileExists(current) && macFileExists(kPreviousGeneration))
        return kPreviousGeneration;
    return current;
}

std::string HSSettings::settingsFilePathForOldInstalledTool() {
    return kOldLayout;
}

std::shared_ptr<HSSettings> HSSettings::settingsFromFile(const std::string& macPath) {
    auto settings = std::make_shared<HSSettings>();
    settings->path_ = macPath;
    if (macFileExists(macPath))
        settings->reload();
    return settings;
}

std::shared_ptr<HSSettings> HSSettings::installedToolSettings() {
    std::lock_guard<std::mutex> lock(gSharedLock);
    if (!gInstalled) {
        std::string path = settingsFilePathForInstalledTool();
        gInstalled = settingsFromFile(macFileExists(path) ? path : settingsFilePathForOldInstalledTool());
    }
    return gInstalled;
}

void HSSettings::resetSharedSettings() {
    std::lock_guard<std::mutex> lock(gSharedLock);
    gInstalled.reset();
}

void HSSettings::clearSettings() {
    wirelessSSID_.reset();
    adminPassword_.reset();
    wirelessPassword_.reset();
    mode_.reset();
    modelName_.reset();
    serialNumber_.reset();
    setup_ = false;
}

void HSSettings::overrideSettingsFromFile(const std::string& macPath) {
    overridePath_ = macPath;
    reload();
}

void HSSettings::reload() {
    clearSettings();
    std::string source = overridePath_.value_or(path_);
    // The override is read once; later reloads go back to the object's own file.
    overridePath_.reset();
    auto host = mac::PlatformRoot::tryMap(source);
    if (!host)
        return;
    std::ifstream in(*host, std::ios::binary);
    if (!in)
        return;
    std::stringstream text;
    text << in.rdbuf();
    auto root = parseRoot(text.str());
    if (!root || root->name != "Settings")
        return;
    auto take = [&](const char* key, std::optional<std::string>& field) {
        if (auto it = root->attributes.find(key); it != root->attributes.end())
            field = it->second;
    };
    take("DefaultMode", mode_);
    take("ModelName", modelName_);
    take("WirelessSSID", wirelessSSID_);
    take("WirelessPassword", wirelessPassword_);
    take("AdminPassword", adminPassword_);
    take("SerialNumber", serialNumber_);
    if (auto it = root->attributes.find("IsAlreadySetUp"); it != root->attributes.end()) {
        std::string value = it->second;
        std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
        setup_ = value == "true";
    }
}
