#pragma once
// The settings of one router set-up, as kept in a Settings.xml file: on the set-up key beside the
// running application, or in the installed management tool's Cache folder. The set-up program of
// the other platform reads and writes the same file, so its names and its clear-text passwords are
// fixed; the file is written through the privileged helper, readable by its owner and group only,
// and its values never reach the log.

#include <memory>
#include <optional>
#include <string>

class HSSettings {
public:
    HSSettings() = default;

    // The installed management tool's settings, loaded on first use and kept for the process.
    static std::shared_ptr<HSSettings> installedToolSettings();
    // The set-up key's settings, loaded on first use and kept for the process.
    static std::shared_ptr<HSSettings> siblingSettings();
    // A new object for the file; empty when the file is missing.
    static std::shared_ptr<HSSettings> settingsFromFile(const std::string& macPath);
    // The current product's file, or the previous generation's when only that one exists.
    static std::string settingsFilePathForInstalledTool();
    static std::string settingsFilePathForOldInstalledTool();
    // "Settings/Settings.xml" in the folder that holds the running application bundle.
    static std::string settingsFilePathForSiblingSettings();
    // Tests: forget the shared objects so the next use loads the files again.
    static void resetSharedSettings();

    // The six texts become absent and setup false; the paths stay.
    void clearSettings();
    // Replaces every field from the file (the override file, once, when one is set); a missing or
    // malformed file leaves the object empty.
    void reload();
    void overrideSettingsFromFile(const std::string& macPath);

    // Writes the file through the helper (mode 0600, replaced whole); false, with an Error line, when
    // the path cannot be written or the helper fails.
    bool saveToPath(const std::string& macPath) const;
    bool save() const { return saveToPath(path_); }
    // Whether the nearest existing folder on the way to the path is writable by the user.
    bool canSaveToPath(const std::string& macPath) const;
    bool canSave() const { return canSaveToPath(path_); }

    const std::optional<std::string>& wirelessSSID() const { return wirelessSSID_; }
    void setWirelessSSID(std::optional<std::string> value) { wirelessSSID_ = std::move(value); }
    const std::optional<std::string>& wirelessPassword() const { return wirelessPassword_; }
    void setWirelessPassword(std::optional<std::string> value) { wirelessPassword_ = std::move(value); }
    const std::optional<std::string>& adminPassword() const { return adminPassword_; }
    void setAdminPassword(std::optional<std::string> value) { adminPassword_ = std::move(value); }
    const std::optional<std::string>& mode() const { return mode_; }
    void setMode(std::optional<std::string> value) { mode_ = std::move(value); }
    const std::optional<std::string>& modelName() const { return modelName_; }
    void setModelName(std::optional<std::string> value) { modelName_ = std::move(value); }
    const std::optional<std::string>& serialNumber() const { return serialNumber_; }
    void setSerialNumber(std::optional<std::string> value) { serialNumber_ = std::move(value); }
    bool isAlreadySetUp() const { return setup_; }
    void setAlreadySetUp(bool value) { setup_ = value; }
    const std::string& filePath() const { return path_; }
    void setFilePath(const std::string& macPath) { path_ = macPath; }

    // The administrator password, or an empty text.
    std::string adminPasswordUTF8() const { return adminPassword_.value_or(std::string()); }
    // The last n characters of the serial number (all of it when shorter); empty for n below 1.
    std::string serialNumberSuffixOfLength(int n) const;
    // "AdapterSetup", "AdapterSetupResume", "AdapterSetupUninstall" or "AdapterSetupTempUninstall".
    bool isAdapterMode() const;
    // The path and the seven attributes; the passwords show only whether they are set.
    std::string description() const;

private:
    std::optional<std::string> wirelessSSID_, adminPassword_, wirelessPassword_, mode_, modelName_, serialNumber_;
    bool setup_ = false;
    std::string path_;
    std::optional<std::string> overridePath_;
};
