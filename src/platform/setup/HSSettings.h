#pragma once
// The settings of one router set-up, as kept in a Settings.xml file: on the set-up key, or in the
// installed management tool's Cache folder. This is the reading side the platform layer needs;
// writing goes through the privileged helper and lives with the worker.

#include <memory>
#include <optional>
#include <string>

class HSSettings {
public:
    HSSettings() = default;

    // The installed management tool's settings, loaded on first use and kept for the process.
    static std::shared_ptr<HSSettings> installedToolSettings();
    // A new object for the file; empty when the file is missing.
    static std::shared_ptr<HSSettings> settingsFromFile(const std::string& macPath);
    // The current product's file, or the previous generation's when only that one exists.
    static std::string settingsFilePathForInstalledTool();
    static std::string settingsFilePathForOldInstalledTool();
    // Tests: forget the shared object so the next use loads the file again.
    static void resetSharedSettings();

    void clearSettings();
    // Replaces every field from the file; a missing or malformed file leaves the object empty.
    void reload();
    void overrideSettingsFromFile(const std::string& macPath);

    const std::optional<std::string>& wirelessSSID() const { return wirelessSSID_; }
    const std::optional<std::string>& wirelessPassword() const { return wirelessPassword_; }
    const std::optional<std::string>& adminPassword() const { return adminPassword_; }
    const std::optional<std::string>& mode() const { return mode_; }
    const std::optional<std::string>& modelName() const { return modelName_; }
    const std::optional<std::string>& serialNumber() const { return serialNumber_; }
    bool isAlreadySetUp() const { return setup_; }
    const std::string& filePath() const { return path_; }
    void setFilePath(const std::string& macPath) { path_ = macPath; }

private:
    std::optional<std::string> wirelessSSID_, adminPassword_, wirelessPassword_, mode_, modelName_, serialNumber_;
    bool setup_ = false;
    std::string path_;
    std::optional<std::string> overridePath_;
};
