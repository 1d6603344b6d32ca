/*
 * Holds the product's settings in memory and moves them to and from the attributes of one XML root
 * element. Loading goes through reload, which also serves a one-time override; saving checks the
 * path, builds the text and writes it through the helper. Two instances, for the installed tool
 * and for a file beside the running bundle, are created on first use and shared until
 * resetSharedSettings. gSharedLock guards these two pointers and not the objects' fields, so
 * threads that change a shared instance must coordinate themselves.
 */
#include "platform/setup/HSSettings.h"

#include "mac/Bundle.h"
#include "mac/FileManager.h"
#include "mac/Format.h"
#include "mac/PlatformRoot.h"
#include "mac/Value.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/InstallLocations.h"
#include "platform/xml/XmlDocument.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>

namespace {

constexpr const char* kSettingsRelative = "Settings/Settings.xml";
constexpr const char* kPreviousGeneration =
    "/Library/Application Support/Zorva Systems/Zorva Rurarud/Cache/Settings/Settings.xml";
constexpr const char* kOldLayout = "/Applications/Zorva Rurarud.app/Contents/Resources/Cache/Settings/Settings.xml";
constexpr const char* kSettingsElement = "Settings";
// Readable by the writer alone: the file holds the passwords in clear.
constexpr int kSettingsFileMode = 600;

constexpr const char* kDefaultMode = "DefaultMode";
constexpr const char* kModelName = "ModelName";
constexpr const char* kWirelessSSID = "WirelessSSID";
constexpr const char* kWirelessPassword = "WirelessPassword";
constexpr const char* kAdminPassword = "AdminPassword";
constexpr const char* kSerialNumber = "SerialNumber";
constexpr const char* kIsAlreadySetUp = "IsAlreadySetUp";

constexpr const char* kAdapterModes[] = {"AdapterSetup", "AdapterSetupResume", "AdapterSetupUninstall",
                                         "AdapterSetupTempUninstall"};

std::mutex gSharedLock;
std::shared_ptr<HSSettings> gInstalled;
std::shared_ptr<HSSettings> gSibling;

bool macFileExists(const std::string& macPath) {
    // A path that cannot be mapped and a file system error both read as no file; the error_code
    // overload reports the error without throwing.
    auto host = mac::PlatformRoot::tryMap(macPath);
    std::error_code ec;
    return host && std::filesystem::is_regular_file(*host, ec);
}

bool isTrue(std::string value) {
    // tolower needs a value in the unsigned char range, hence the parameter type. TRUE and True
    // pass, while 1 and yes do not.
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
    return value == "true";
}

} // namespace

std::string HSSettings::settingsFilePathForInstalledTool() {
    std::string current = mac::format(kCacheFolderFormat, kSettingsRelative);
    // The earlier location is used just when it has a file and the current one has none. With
    // neither present the current path is returned though nothing is there, so callers must check.
    if (!macFileExists(current) && macFileExists(kPreviousGeneration))
        return kPreviousGeneration;
    return current;
}

std::string HSSettings::settingsFilePathForOldInstalledTool() {
    return kOldLayout;
}

std::string HSSettings::settingsFilePathForSiblingSettings() {
    // A bundle at /Volumes/Key/Setup.app gives /Volumes/Key/Settings/Settings.xml.
    std::string folder = mac::deletingLastPathComponent(mac::Bundle::main()->bundlePath());
    return mac::appendPathComponent(folder, kSettingsRelative);
}

std::shared_ptr<HSSettings> HSSettings::settingsFromFile(const std::string& macPath) {
    auto settings = std::make_shared<HSSettings>();
    settings->path_ = macPath;
    if (macFileExists(macPath)) {
        TeskLog(kTeskLogInfo, "Loading settings at %@.", macPath);
        settings->reload();
    } else {
        // No file yet (a fresh set-up key, a product not installed): the settings start empty.
        TeskLog(kTeskLogInfo, "Couldn't load Settings at path: %@", macPath);
    }
    return settings;
}

std::shared_ptr<HSSettings> HSSettings::installedToolSettings() {
    std::lock_guard<std::mutex> lock(gSharedLock);
    if (!gInstalled) {
        std::string path = settingsFilePathForInstalledTool();
        // Tries the current, previous and old location in that order. If none has a file, the
        // instance starts empty with the old path as its own, and a file that later appears at
        // another location is not noticed until a reset.
        gInstalled = settingsFromFile(macFileExists(path) ? path : settingsFilePathForOldInstalledTool());
    }
    return gInstalled;
}

std::shared_ptr<HSSettings> HSSettings::siblingSettings() {
    std::lock_guard<std::mutex> lock(gSharedLock);
    if (!gSibling)
        gSibling = settingsFromFile(settingsFilePathForSiblingSettings());
    return gSibling;
}

void HSSettings::resetSharedSettings() {
    std::lock_guard<std::mutex> lock(gSharedLock);
    // Callers that still hold an instance keep it; the next request builds a new one, so the two
    // can then differ.
    gInstalled.reset();
    gSibling.reset();
}

void HSSettings::clearSettings() {
    // path_ and overridePath_ are left alone, since reload clears first and picks its source
    // afterwards.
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
    // Cleared before reading, so a file that cannot be loaded or has another root element leaves
    // empty settings and not the old ones.
    clearSettings();
    std::string source = overridePath_.value_or(path_);
    // The override is read once; later reloads go back to the object's own file.
    overridePath_.reset();
    auto root = LoadXmlFile(source, nullptr, "UTF-8");
    if (!root || root->name != kSettingsElement)
        return;
    auto take = [&](const char* key, std::optional<std::string>& field) {
        // An attribute that is present but empty sets an empty string; an absent one leaves the
        // field unset. Saving drops empty strings, so the difference does not survive a save.
        if (const std::string* value = root->attribute(key))
            field = *value;
    };
    take(kDefaultMode, mode_);
    take(kModelName, modelName_);
    take(kWirelessSSID, wirelessSSID_);
    take(kWirelessPassword, wirelessPassword_);
    take(kAdminPassword, adminPassword_);
    take(kSerialNumber, serialNumber_);
    if (const std::string* value = root->attribute(kIsAlreadySetUp))
        setup_ = isTrue(*value);
}

bool HSSettings::canSaveToPath(const std::string& macPath) const {
    if (macPath.empty()) {
        TeskLog(kTeskLogError, "Could not save settings! Invalid (nil) path string!");
        return false;
    }
    std::string path = macPath;
    // Climbs to the nearest existing ancestor, because folders may still have to be created. For
    // /Library/A/Settings.xml with just /Library present, /Library must be writable. The root
    // itself does not count: reaching "/" ends in failure.
    while (path.size() >= 2 && !mac::FileManager::fileExistsAtPath(path))
        path = mac::deletingLastPathComponent(path);
    if (path.size() < 2) {
        TeskLog(kTeskLogError, "Could not save settings at %@!", path);
        return false;
    }
    if (mac::FileManager::isWritableFileAtPath(path))
        return true;
    TeskLog(kTeskLogError, "Could not save settings! Existing path: %@ is not writeable", path);
    return false;
}

bool HSSettings::saveToPath(const std::string& macPath) const {
    if (!canSaveToPath(macPath))
        return false;
    XmlElement element;
    element.name = kSettingsElement;
    auto put = [&](const char* key, const std::optional<std::string>& field) {
        if (field && !field->empty())
            element.attributes.emplace_back(key, *field);
    };
    put(kDefaultMode, mode_);
    put(kModelName, modelName_);
    put(kWirelessSSID, wirelessSSID_);
    put(kWirelessPassword, wirelessPassword_);
    put(kAdminPassword, adminPassword_);
    put(kSerialNumber, serialNumber_);
    // Written just when true, as a missing attribute loads as false.
    if (setup_)
        element.attributes.emplace_back(kIsAlreadySetUp, "true");
    const std::string text = MakeSettingsXmlHeader() + XmlElementString(element);
    // The text can contain both passwords in clear, so it must stay out of the log.
    TeskLog(kTeskLogInfo, "Saving settings:\n");

    if (!ensurePathExists(mac::deletingLastPathComponent(macPath))) {
        TeskLog(kTeskLogError, "Could not save settings! Could not create path to file!");
        return false;
    }
    const mac::Data bytes(text.begin(), text.end());
    if (!SMJobBlessAppController::helperAppController()->writeData(bytes, macPath, kSettingsFileMode)) {
        TeskLog(kTeskLogError, "Could not save settings!");
        return false;
    }
    return true;
}

std::string HSSettings::serialNumberSuffixOfLength(int n) const {
    if (n < 1 || !serialNumber_)
        return {};
    // Counted in characters: a continuation byte of UTF-8 does not start one.
    const std::string& serial = *serialNumber_;
    std::size_t start = serial.size();
    // Steps back from the end until n characters are counted: AB12CD with n = 4 stops at index 2
    // and gives 12CD. A serial shorter than n comes back whole.
    for (int count = 0; start > 0 && count < n;)
        if ((static_cast<unsigned char>(serial[--start]) & 0xC0) != 0x80)
            ++count;
    return serial.substr(start);
}

bool HSSettings::isAdapterMode() const {
    return mode_ && std::find(std::begin(kAdapterModes), std::end(kAdapterModes), *mode_) != std::end(kAdapterModes);
}

std::string HSSettings::description() const {
    auto shown = [](const std::optional<std::string>& field) { return mac::Value(field.value_or("(N/A)")); };
    // Shows whether a password is there without revealing it; an empty one still reads as set.
    auto secret = [](const std::optional<std::string>& field) { return mac::Value(field ? "(set)" : "(N/A)"); };
    const mac::Value attributes = mac::Value::dictionary({{kDefaultMode, shown(mode_)},
                                                          {kModelName, shown(modelName_)},
                                                          {kWirelessSSID, shown(wirelessSSID_)},
                                                          {kWirelessPassword, secret(wirelessPassword_)},
                                                          {kAdminPassword, secret(adminPassword_)},
                                                          {kSerialNumber, shown(serialNumber_)},
                                                          {kIsAlreadySetUp, setup_ ? "true" : "false"}});
    return mac::format("Settings at path: %@\n%@", path_, attributes);
}
